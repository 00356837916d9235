/*
 * Runs the controls page inside a launched game, where it hangs on the window over the home
 * screen. The tests switch it between pad layouts and read back its labels and pictures, then tap,
 * drag and hit-test it through the window to see what closes it and what the home screen below
 * receives. The last two go through the page's direct subviews, drawing the labels to measure
 * their pixels and looking the pictures up in the resource list.
 */
#include "shell/KSControlsPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/Pixmap.h"
#include "shell/ResourceList.h"
#include "tests/support/LaunchedGame.h"

using namespace shelltest;
using platform::Label;
using platform::PadLayout;
using platform::Point;
using platform::Rect;

namespace {

class ControlsPage : public LaunchedGame {
protected:
    void SetUp() override {
        // The base set-up comes first because the page is hung on the window; TearDown runs the
        // other way round, letting go of the page before the game is taken down.
        LaunchedGame::SetUp();
        page = KSControlsPage::create();
        window->addSubview(page);
    }
    void TearDown() override {
        page.reset();
        LaunchedGame::TearDown();
    }

    // Only a page hung directly on the window counts: inside another view, or taken off, it has a
    // different superview or none.
    bool pageShows() const { return page->superview() == window.get(); }

    static std::string pictureOf(const std::shared_ptr<platform::ImageView>& view) {
        return view->image() ? view->image()->path() : std::string("<none>");
    }

    // Looks at direct subviews only; a label nested inside another view would not be measured.
    std::vector<std::shared_ptr<Label>> labels() const {
        std::vector<std::shared_ptr<Label>> out;
        for (const auto& v : page->subviews())
            if (auto l = std::dynamic_pointer_cast<Label>(v)) out.push_back(l);
        return out;
    }

    std::shared_ptr<KSControlsPage> page;
};

bool endsWith(const std::string& s, const std::string& end) {
    // The size test must come first: for a 5-letter s and a 14-letter end the unsigned subtraction
    // would wrap round to a huge position, and compare would throw.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST_F(ControlsPage, ShowsThePicturesAndButtonNamesOfEachMakersPad) {
    // One page goes through the rows in order, so each row also shows that the names and pictures
    // of the row before were replaced. Nintendo's back button is expected as the minus sign
    // U+2212, which does not equal an ASCII hyphen.
    const struct {
        std::optional<PadLayout> layout;
        PadLayout shown;
        const char* name;
        const char* pad;
        const char* loose;
        const char* letGo;
        const char* bumpers[2];
        const char* triggers[2];
        const char* start;
        const char* back;
    } cases[] = {
        {PadLayout::PlayStation, PadLayout::PlayStation, "PlayStation", "controls/pad_playstation.png",
         "controls/playstation_cross.png", "controls/playstation_circle.png", {"L1", "R1"}, {"L2", "R2"}, "Options",
         "Share"},
        {PadLayout::Nintendo, PadLayout::Nintendo, "Nintendo", "controls/pad_nintendo.png", "controls/nintendo_a.png",
         "controls/nintendo_b.png", {"L", "R"}, {"ZL", "ZR"}, "+", "\u2212"},
        {PadLayout::Xbox, PadLayout::Xbox, "Xbox", "controls/pad_xbox.png", "controls/xbox_a.png",
         "controls/xbox_b.png", {"LB", "RB"}, {"LT", "RT"}, "Menu", "View"},
        // Before any pad was seen the page shows an Xbox pad; coming after another layout, nothing of it stays.
        {PadLayout::Nintendo, PadLayout::Nintendo, "Nintendo", "controls/pad_nintendo.png", "controls/nintendo_a.png",
         "controls/nintendo_b.png", {"L", "R"}, {"ZL", "ZR"}, "+", "\u2212"},
        {std::nullopt, PadLayout::Xbox, "Xbox", "controls/pad_xbox.png", "controls/xbox_a.png", "controls/xbox_b.png",
         {"LB", "RB"}, {"LT", "RT"}, "Menu", "View"},
    };
    for (const auto& c : cases) {
        page->refreshLayout(c.layout);
        EXPECT_EQ(page->layout(), c.shown) << c.name;
        EXPECT_EQ(page->padName_->text(), c.name);
        EXPECT_TRUE(endsWith(pictureOf(page->pad_), c.pad)) << pictureOf(page->pad_);
        EXPECT_TRUE(endsWith(pictureOf(page->loose_), c.loose)) << pictureOf(page->loose_);
        EXPECT_TRUE(endsWith(pictureOf(page->letGo_), c.letGo)) << pictureOf(page->letGo_);
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(page->bumpers_[side]->text(), c.bumpers[side]) << c.name;
            EXPECT_EQ(page->triggers_[side]->text(), c.triggers[side]) << c.name;
        }
        EXPECT_EQ(page->start_->text(), c.start) << c.name;
        EXPECT_EQ(page->back_->text(), c.back) << c.name;
    }
}

TEST_F(ControlsPage, WithNoControllerEverSeenTheRefreshShowsAnXboxPad) {
    // PlayStation goes first so that the Xbox pad expected below has to come from the refresh
    // without an argument, not from what the page already showed.
    page->refreshLayout(PadLayout::PlayStation);
    page->refreshLayout();
    EXPECT_EQ(page->layout(), PadLayout::Xbox);
    EXPECT_TRUE(endsWith(pictureOf(page->pad_), "controls/pad_xbox.png"));
}

TEST_F(ControlsPage, TheCloseButtonIsWhereItsPictureIs) {
    EXPECT_EQ(page->closeFrame(), page->close_->frame());
    EXPECT_EQ(page->closePoint(), page->close_->frame().center());
    EXPECT_TRUE(endsWith(pictureOf(page->close_), "controls/close.png"));
    // The page reports screen points wherever it hangs.
    auto holder = platform::View::create(Rect(10, 20, 480, 320));
    window->addSubview(holder);
    // This moves the page from the window into the holder, whose origin is (10, 20). A button at
    // (433, 5) in the page is then at (443, 25) on the screen, and half its 37-point side gives
    // the centre (461.5, 43.5).
    holder->addSubview(page);
    EXPECT_EQ(page->closeFrame(), Rect(443, 25, 37, 37));
    EXPECT_EQ(page->closePoint(), Point(461.5f, 43.5f));
}

TEST_F(ControlsPage, OnlyATapOnTheCloseButtonTakesThePageAway) {
    // Taken while the page hangs on the window, as the rows are worked out from it once. They fix
    // the edges: the left and top ones belong to the button, the bottom one does not, so with y 5
    // and height 37 a tap at 41.9 closes and one at 42 does not.
    const Rect close = page->closeFrame();
    const struct {
        Point at;
        bool closes;
    } cases[] = {
        {page->closePoint(), true},
        {{close.x(), close.y()}, true},
        {{close.maxX() - 0.1f, close.maxY() - 0.1f}, true},
        {{close.x() - 0.1f, close.y() + 10}, false},
        {{close.x() + 10, close.maxY()}, false},
        {{240, 160}, false},
        {{20, 300}, false},
    };
    for (const auto& c : cases) {
        // A closing tap takes the page off, so it is hung again before each row; otherwise a later
        // row that expects it to stay would fail.
        window->addSubview(page);
        tap(c.at);
        EXPECT_EQ(pageShows(), !c.closes) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(ControlsPage, TouchesOnThePageNeverReachTheScreenBelow) {
    // Over the home screen: a tap on a mode button, a drag, and a touch that starts on the page and ends on the
    // close button's picture after leaving it all start nothing.
    tap(kTwoPlayersButton);
    tap(kAboutButton);
    drag({300, 200}, {200, 250});
    // Gives anything the touches might have started time to show before the checks.
    advance(1);
    EXPECT_TRUE(pageShows());
    EXPECT_TRUE(homeShows());
    EXPECT_EQ(match(), nullptr);
    EXPECT_TRUE(home()->pendingFade_.empty());
    EXPECT_TRUE(home()->aboutscreen_->isHidden());
    EXPECT_EQ(home()->rootView_->alpha(), 1);
    // Every part of the page sends its touches to the page itself.
    for (Point p : {Point{40, 100}, Point{400, 100}, Point{200, 40}, Point{300, 230}, page->closePoint()})
        EXPECT_EQ(window->hitTest(p), page.get()) << p.x << ", " << p.y;
}

TEST_F(ControlsPage, EveryWordFitsItsPlaceAtTheLargestScale) {
    // Each label drawn alone, for every maker's names: its letters stay inside its frame, so no word runs into
    // the next picture or off its card.
    for (PadLayout layout : {PadLayout::Xbox, PadLayout::PlayStation, PadLayout::Nintendo}) {
        page->refreshLayout(layout);
        for (const auto& shown : labels()) {
            // An empty root of its own keeps the neighbouring pictures and labels out of the
            // pixels measured below.
            auto root = platform::View::create(Rect(0, 0, 480, 320));
            auto copy = Label::create(shown->frame());
            copy->setFont(shown->fontFamily(), shown->fontSize());
            copy->setTextAlignment(shown->textAlignment());
            copy->setText(shown->text());
            copy->setTextColor(platform::Color::white());
            copy->setOutlineColor(shown->outlineColor());
            copy->setOutlineWidth(shown->outlineWidth());
            root->addSubview(copy);
            constexpr int kScale = 3;
            const platform::Pixmap p = platform::renderOffscreen(*root, kScale);
            // The bounds start inside out, so the first drawn pixel sets all four; a maxX still at
            // -1 means that nothing was drawn.
            int minX = p.width, maxX = -1, minY = p.height, maxY = -1;
            // A pixel counts when any of its upper 24 bits is set. The copy's white text sets them
            // whatever colour the label on the page has.
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    if ((p.at(x, y) & 0xffffff00u) != 0) {
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                    }
            ASSERT_GE(maxX, 0) << "'" << shown->text() << "' draws nothing";
            // An outline lies round the letters, outside the text's own box.
            const float grown = shown->outlineWidth() * kScale + 1;
            const Rect f = shown->frame();
            EXPECT_GE(minX, f.x() * kScale - grown) << shown->text();
            EXPECT_LE(maxX, f.maxX() * kScale + grown) << shown->text();
            EXPECT_GE(minY, f.y() * kScale - grown) << shown->text();
            EXPECT_LE(maxY, f.maxY() * kScale + grown) << shown->text();
        }
    }
}

TEST_F(ControlsPage, EveryPictureOfThePageIsOnTheResourceListAtTheSizeItIsShown) {
    // The start-up check knows only the listed files, and a picture that does not decode is drawn as a
    // placeholder of its listed size.
    const std::vector<ResourcePicture> listed = resourcePictures();
    for (PadLayout layout : {PadLayout::Xbox, PadLayout::PlayStation, PadLayout::Nintendo}) {
        page->refreshLayout(layout);
        for (const auto& v : page->subviews())
            if (auto image = std::dynamic_pointer_cast<platform::ImageView>(v)) {
                const std::string path = pictureOf(image);
                // A picture's path may be the listed one or have folders before it. The added
                // slash makes the match start at a folder's name: "controls/close.png" fits
                // "res/controls/close.png" but not "oldcontrols/close.png".
                auto entry = std::find_if(listed.begin(), listed.end(),
                                          [&](const ResourcePicture& r) { return path == r.path || endsWith(path, "/" + r.path); });
                // Has to stop the test here, since the next line dereferences the entry.
                ASSERT_NE(entry, listed.end()) << path;
                EXPECT_EQ(image->frame().size, platform::Size(entry->width, entry->height)) << path;
            }
    }
    // Checked after all three layouts were shown, so a message about any maker's pictures counts.
    EXPECT_EQ(logMentions("picture"), 0) << (log.empty() ? "" : log.front());
}

}  // namespace
