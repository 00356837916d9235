#include <gtest/gtest.h>

#include <random>
#include <set>

#include "online/KSOnlinePage.h"
#include "tests/support/LaunchedGame.h"

using namespace shelltest;
using platform::Point;
using platform::Rect;

namespace {

constexpr Point kOnlineBoard{240, 251};

class HomeScreen : public LaunchedGame {
protected:
    // The online page lists no games here and hosts or joins nothing: the tests of the menu use no network.
    void SetUp() override {
        LaunchedGame::SetUp();
        KSOnlinePage::setBrowse([] { return std::unique_ptr<net::LanBrowser>(); });
        KSOnlinePage::setBegin([](const KSOnlineSession::Plan&, std::string& error) {
            error = "no network in this test";
            return std::shared_ptr<KSOnlineSession>();
        });
    }
    void TearDown() override {
        KSOnlinePage::setBrowse({});
        KSOnlinePage::setBegin({});
        LaunchedGame::TearDown();
    }

    // What the screen shows once the effects of a tap have run out.
    std::string showing() const {
        if (auto m = match()) {
            if (m->isAgainstComp()) return "computer";
            return KSPlayer::players().size() == 1 ? "practice" : "two";
        }
        if (!homeShows()) return "nothing";
        if (home()->levelPicker()) return "levels";
        if (KSOnlinePage::shown()) return "online";
        return home()->aboutscreen_->isHidden() ? "home" : "about";
    }

    // A match lists two targets in every mode, so their number says nothing and the type has to be
    // looked for. The list holds weak pointers: an expired one locks to null, the cast of null is
    // null, and it is passed over.
    static bool hasPracticeTarget(const KSGameView& m) {
        for (const auto& t : m.targets()) {
            if (std::dynamic_pointer_cast<KSTarget>(t.lock())) return true;
        }
        return false;
    }
};

TEST_F(HomeScreen, PicturesStackFromBackgroundToAboutScreenOverTheLoadingPicture) {
    auto h = home();
    // Views that are not image views, or have no picture, give a marker text, so a wrong layer
    // shows up as a failed search and not as a crash.
    auto pictureOf = [](const std::shared_ptr<platform::View>& v) -> std::string {
        auto image = std::dynamic_pointer_cast<platform::ImageView>(v);
        return image && image->image() ? image->image()->path() : std::string("<none>");
    };
    // The loading picture lies beneath the menu's container and shows through while the menu fades out.
    ASSERT_EQ(h->subviews().size(), 2u);
    EXPECT_NE(pictureOf(h->subviews()[0]).find("loading.png"), std::string::npos);
    EXPECT_EQ(h->subviews()[1], h->rootView_);
    EXPECT_EQ(h->rootView_->frame(), Rect(0, 0, 480, 320));

    const struct {
        const char* picture;
        Rect frame;
    } stack[] = {
        {"home_screen/homescreenbg.jpg", {0, 0, 480, 320}}, {"home_screen/home-screen.png", {0, 0, 480, 320}},
        {"home_screen/cloud01.png", {29, 24, 96, 44}},      {"home_screen/cloud02.png", {200, 56, 74, 34}},
        {"home_screen/cloud03.png", {300, 45, 120, 52}},    {"home_screen/title.png", {142, 15, 196, 74}},
        {"home_screen/about.png", {0, 0, 480, 320}},
    };
    const auto& layers = h->rootView_->subviews();
    // This has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // i.
    ASSERT_EQ(layers.size(), std::size(stack));
    for (size_t i = 0; i < std::size(stack); ++i) {
        EXPECT_NE(pictureOf(layers[i]).find(stack[i].picture), std::string::npos) << i << ": " << pictureOf(layers[i]);
        EXPECT_EQ(layers[i]->frame(), stack[i].frame) << stack[i].picture;
        // Only the last layer, the about screen, starts hidden.
        EXPECT_EQ(layers[i]->isHidden(), i == std::size(stack) - 1) << stack[i].picture;
    }
    EXPECT_EQ(layers[1], h->homescreen_);
    EXPECT_EQ(layers[2], h->cloud1_);
    EXPECT_EQ(layers[3], h->cloud2_);
    EXPECT_EQ(layers[4], h->cloud3_);
    EXPECT_EQ(layers[5], h->title_);
    EXPECT_EQ(layers[6], h->aboutscreen_);
}

TEST_F(HomeScreen, MenuAreasAndTheirEdges) {
    const struct {
        Point tap;
        const char* shows;
    } cases[] = {
        {{160, 125}, "two"},      {{160, 165}, "levels"}, {{160, 205}, "practice"}, {{160, 285}, "about"},
        {{160, 154}, "home"},     {{156, 119}, "two"},      {{323.9f, 149.9f}, "two"}, {{324, 119}, "home"},
        {{156, 150}, "home"},     {{155.9f, 125}, "home"},  {{156, 306}, "home"},     {{440, 10}, "home"},
        {{160, 193}, "home"},     {{160, 232}, "home"},     {{160, 271}, "home"},     {{160, 310}, "home"},
        {{160, 240}, "online"},   {{323.9f, 266.9f}, "online"},
    };
    for (const auto& c : cases) {
        SetUp();
        tap(c.tap);
        advance(1.0);
        EXPECT_EQ(showing(), c.shows) << "tap at " << c.tap.x << "," << c.tap.y;
        EXPECT_EQ(root()->subviews().size(), 1u);
        TearDown();
    }
}

TEST_F(HomeScreen, EachFadeCompletesItsModeAndLeavesTheMenuFadedOut) {
    const struct {
        Point button;
        size_t players;
        bool againstComp;
        bool health;
        bool target;
    } cases[] = {
        {kTwoPlayersButton, 2, false, true, false},
        {kComputerButton, 2, true, true, false},
        {kPracticeButton, 1, false, false, true},
    };
    for (const auto& c : cases) {
        SetUp();
        tap(c.button);
        if (c.againstComp) {
            // Vs Computer's fade ends on the level picker, whose boards fade out to the match as the menu does.
            advance(0.3);
            ASSERT_TRUE(home()->levelPicker());
            EXPECT_EQ(home()->rootView_->alpha(), 0.0f);
            EXPECT_FALSE(match());
            tap(kClassicBoard);
        }
        // The match only starts once the fade has run out; meanwhile the menu is still what shows.
        advance(0.1);
        EXPECT_TRUE(homeShows());
        EXPECT_FALSE(match());
        advance(0.2);
        auto m = match();
        ASSERT_TRUE(m);
        EXPECT_EQ(root()->subviews().size(), 1u);
        EXPECT_EQ(KSGameView::currentGame(), m);
        EXPECT_EQ(KSPlayer::players().size(), c.players);
        EXPECT_EQ(m->isAgainstComp(), c.againstComp);
        EXPECT_EQ(!m->healthView_->isHidden(), c.health);
        EXPECT_EQ(hasPracticeTarget(*m), c.target);
        EXPECT_EQ(m->targets().size(), 2u);
        ASSERT_TRUE(KSPlayer::currentPlayer());
        EXPECT_EQ(KSPlayer::currentPlayer()->playerId(), 0);
        EXPECT_EQ(home()->rootView_->alpha(), 0.0f);
        TearDown();
    }
}

TEST_F(HomeScreen, TakeBackControlFromAnyModeRestoresTheMenuInSilence) {
    for (Point button : {kTwoPlayersButton, kComputerButton, kPracticeButton}) {
        SetUp();
        auto m = startMode(button);
        ASSERT_TRUE(m);
        auto loop = KSSoundManager::sounds().at("light-wind-and-birds-loop");
        ASSERT_TRUE(loop->isPlaying()) << "the match's ambience should be running";
        // A short effect is started besides the loop, so the silence checked below covers both
        // kinds of sound.
        KSSoundManager::playSoundWithId("BowAndArrow1_SS01_20_1");
        std::weak_ptr<KSGameView> gone = m;
        // The test's own strong pointer has to go first, or it would keep the match alive and the
        // weak pointer could not expire.
        m.reset();

        home()->takeBackControl();

        ASSERT_EQ(root()->subviews().size(), 1u);
        EXPECT_EQ(root()->subviews().front(), home());
        EXPECT_EQ(home()->rootView_->alpha(), 1.0f);
        // alpha is the value that was set and presentationAlpha the one drawn at this moment. Both
        // being 1 means the menu is back at once, with no fade still running.
        EXPECT_EQ(home()->rootView_->presentationAlpha(), 1.0f);
        for (const auto& [id, player] : KSSoundManager::sounds()) EXPECT_FALSE(player->isPlaying()) << id;
        EXPECT_TRUE(gone.expired()) << "the finished match should be gone with its view";
        TearDown();
    }
}

TEST_F(HomeScreen, CloudsDriftAndWrapAroundTheScreen) {
    auto h = home();
    EXPECT_EQ(h->cloud1_->frame().origin, (Point{29, 24}));
    advance(0.05);
    // One tick of 0.05 s moves the clouds by 0.5, 0.75 and 0.25 points.
    EXPECT_FLOAT_EQ(h->cloud1_->frame().x(), 29.5f);
    EXPECT_FLOAT_EQ(h->cloud2_->frame().x(), 200.75f);
    EXPECT_FLOAT_EQ(h->cloud3_->frame().x(), 300.25f);

    Rect f = h->cloud1_->frame();
    // The wrap is decided before the step: at 479.5 the cloud is still below 480 and moves on to
    // 480, and only the next update, finding it no longer below 480, sends it to minus its own
    // width, just outside the left edge.
    h->cloud1_->setFrame(Rect(479.5f, f.y(), f.width(), f.height()));
    h->updateClouds();
    EXPECT_FLOAT_EQ(h->cloud1_->frame().x(), 480.0f);
    h->updateClouds();
    EXPECT_FLOAT_EQ(h->cloud1_->frame().x(), -f.width());
    EXPECT_EQ(h->cloud1_->frame().size, f.size);
    EXPECT_FLOAT_EQ(h->cloud1_->frame().y(), f.y());

    // They go on drifting behind a match: their timer sleeps while the match shows, and when the menu is back
    // they stand where an unbroken drift would have taken them, wraps included. The match starts at 0.25 s in
    // its fade's end, between two ticks, and ends at a tick, which the clouds take as well.
    const float steps[] = {0.5f, 0.75f, 0.25f};
    auto clouds = [&] { return std::vector<std::shared_ptr<platform::ImageView>>{h->cloud1_, h->cloud2_, h->cloud3_}; };
    std::vector<float> expected;
    for (const auto& c : clouds()) expected.push_back(c->frame().x());
    const double started = platform::RunLoop::main().now();
    ASSERT_TRUE(startMode(kTwoPlayersButton));
    const std::vector<float> atMatchStart = {h->cloud1_->frame().x(), h->cloud2_->frame().x(), h->cloud3_->frame().x()};
    // startMode has used up some time already, so only the rest is advanced. The total is then
    // exactly 40 s, or 800 ticks of 0.05 s.
    advance(40.0 - (platform::RunLoop::main().now() - started));
    // The frame is left alone during the match, so the whole drift has to be made up when the menu
    // comes back.
    EXPECT_EQ(h->cloud2_->frame().x(), atMatchStart[1]) << "no cloud moves while the menu is away";
    h->takeBackControl();
    // 40 s of ticks at 20 a second since the clouds were read.
    for (size_t i = 0; i < 3; ++i) {
        const float width = clouds()[i]->frame().width();
        // Replays the drift tick by tick, because a single multiplication would miss the wraps. A
        // cloud 74 wide at 479.75 with a step of 0.75 goes to 480.5, then to -74, then to -73.25.
        // The steps are multiples of a quarter, which floats hold exactly here, so the results can
        // be compared for equality.
        for (int tick = 0; tick < 800; ++tick) expected[i] = expected[i] < 480 ? expected[i] + steps[i] : -width;
        EXPECT_EQ(clouds()[i]->frame().x(), expected[i]) << "cloud " << i + 1;
    }
    advance(0.05);
    EXPECT_EQ(h->cloud3_->frame().x(), expected[2] < 480 ? expected[2] + 0.25f : -h->cloud3_->frame().width())
        << "the timer ticks on its old grid once the menu is back";
}

TEST_F(HomeScreen, AboutScreenOpensAndCloses) {
    auto h = home();
    tap({440, 10});  // the close area is dead while the about screen is hidden
    advance(0.5);
    EXPECT_TRUE(h->aboutscreen_->isHidden());
    EXPECT_EQ(h->title_->alpha(), 1.0f);
    EXPECT_EQ(h->homescreen_->alpha(), 1.0f);

    tap(kAboutButton);
    EXPECT_FALSE(h->aboutscreen_->isHidden());
    // The view is unhidden at once, while the drawn alpha starts at 0 and climbs during the fade.
    EXPECT_EQ(h->aboutscreen_->presentationAlpha(), 0.0f) << "the about screen fades in from nothing";
    advance(0.5);
    EXPECT_EQ(h->aboutscreen_->presentationAlpha(), 1.0f);
    EXPECT_EQ(h->title_->alpha(), 0.0f);
    EXPECT_EQ(h->homescreen_->alpha(), 0.0f);

    // The same tap that did nothing at the start of the test now closes the about screen, since
    // the area answers only while that screen is visible.
    tap({440, 10});
    advance(0.5);
    EXPECT_TRUE(h->aboutscreen_->isHidden());
    EXPECT_EQ(h->title_->alpha(), 1.0f);
    EXPECT_EQ(h->homescreen_->alpha(), 1.0f);
    // Alpha has to be left at 0 as well as the view hidden, so that the next opening again fades
    // in from nothing.
    EXPECT_EQ(h->aboutscreen_->alpha(), 0.0f);
    EXPECT_TRUE(homeShows()) << "the end of the about fade starts nothing";
    EXPECT_EQ(root()->subviews().size(), 1u);
}

TEST_F(HomeScreen, ModeAreasAnswerWhileTheAboutScreenShows) {
    tap(kAboutButton);
    advance(0.5);
    auto m = startMode(kPracticeButton);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->isAgainstComp());
    m.reset();
    home()->takeBackControl();
    // The about screen is as the match found it.
    EXPECT_FALSE(home()->aboutscreen_->isHidden());

    // Vs Computer goes by the level picker, which leads back to the menu: the about screen closes beneath it.
    tap(kComputerButton);
    advance(0.5);
    ASSERT_TRUE(home()->levelPicker());
    EXPECT_TRUE(home()->aboutscreen_->isHidden());
    EXPECT_EQ(home()->homescreen_->alpha(), 1.0f);
    EXPECT_EQ(home()->title_->alpha(), 1.0f);
    m = startComputer(kClassicBoard);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isAgainstComp());
    m.reset();
    home()->takeBackControl();

    // So does the online page.
    tap(kAboutButton);
    advance(0.5);
    tap(kOnlineBoard);
    advance(0.5);
    EXPECT_EQ(showing(), "online");
    EXPECT_TRUE(home()->aboutscreen_->isHidden());
    EXPECT_EQ(home()->homescreen_->alpha(), 1.0f);
}

TEST_F(HomeScreen, SecondTapDuringAFadeStartsOneMatchOfTheNewestChoice) {
    const struct {
        Point first, second;
        const char* shows;
    } cases[] = {
        {kTwoPlayersButton, kComputerButton, "levels"},
        {kComputerButton, kPracticeButton, "practice"},
        {kTwoPlayersButton, kTwoPlayersButton, "two"},
        {kOnlineBoard, kPracticeButton, "practice"},
        {kComputerButton, kOnlineBoard, "online"},
    };
    for (const auto& c : cases) {
        SetUp();
        tap(c.first);
        advance(0.1);
        tap(c.second);
        advance(0.05);
        EXPECT_LE(root()->subviews().size(), 1u);
        advance(1.0);
        ASSERT_EQ(root()->subviews().size(), 1u);
        EXPECT_EQ(showing(), c.shows);
        // What the newer tap replaced is gone from beneath the menu.
        EXPECT_LE(home()->subviews().size(), 3u);
        TearDown();
    }
}

TEST_F(HomeScreen, FadeThatEndsAfterTheMenuCameBackStartsNothing) {
    auto m = startMode(kTwoPlayersButton);
    ASSERT_TRUE(m);
    m.reset();
    home()->takeBackControl();
    // A late end of a mode fade, as if it had been held up, must not pull a match over the menu.
    home()->animationFinished("humanvhuman-fade", true, nullptr);
    EXPECT_TRUE(homeShows());
    EXPECT_EQ(root()->subviews().size(), 1u);
}

// Leaving through the options' home button in the settling delay after a shot, then starting the computer
// mode at once: the old match's end of shot must not act on the new match.
TEST_F(HomeScreen, LeavingDuringTheSettlingDelayLeavesTheNextMatchAlone) {
    auto first = startMode(kTwoPlayersButton);
    ASSERT_TRUE(first);
    advance(0.5);
    drag({300, 200}, {200, 250});
    // Without a loosed arrow there would be no settling delay, and the rest of the test would pass
    // without testing anything.
    ASSERT_NE(KSArrow::flyCount(), 0.0f) << "the drag should have loosed an arrow";
    waitForArrowsToRest();
    ASSERT_EQ(KSArrow::flyCount(), 0.0f);
    advance(0.1);  // inside the 1.2 s before the end of the shot

    Rect button = first->optionsButton_->frame();
    tap(button.center());
    ASSERT_TRUE(first->isOptions());
    advance(0.05);
    tap({40, 285});  // the options' home area
    ASSERT_TRUE(homeShows());
    std::weak_ptr<KSGameView> old = first;
    // The local pointer must be given up before the check; after that nothing may keep the left
    // match alive, not even the end of shot still pending.
    first.reset();
    EXPECT_TRUE(old.expired());

    auto next = startMode(kComputerButton);
    ASSERT_TRUE(next);
    // Waits far beyond the 1.2 s delay, so a leftover end of shot would have acted by now. The
    // checks that follow look for its traces: a passed turn, a scrolled field, a pause or a
    // banner.
    advance(5.0);
    EXPECT_FALSE(next->isOpponentsMove());
    ASSERT_TRUE(KSPlayer::currentPlayer());
    EXPECT_EQ(KSPlayer::currentPlayer()->playerId(), 0);
    EXPECT_EQ(KSPlayer::currentPlayer()->color(), "red");
    EXPECT_EQ(next->gameView_->frame().origin, (Point{0, 0}));
    EXPECT_FALSE(next->isPaused());
    EXPECT_TRUE(next->pausedView_->subviews().empty()) << "no turn banner";
    EXPECT_EQ(KSArrow::flyCount(), 0.0f);
}

// Touches anywhere, at any time, over the menu, the about screen, every fade and the matches they start.
TEST_F(HomeScreen, TouchStormNeverLeavesTwoScreens) {
    const Point hotspots[] = {kTwoPlayersButton, kComputerButton, kPracticeButton, kAboutButton, {450, 20},
                              {455, 20},          {40, 285},       {370, 300},      {420, 70},    {300, 200},
                              {200, 250},         {60, 70},        {195, 135},      {320, 135},   {390, 245},
                              kClassicBoard,      kEasyBoard,      kHardBoard,      kMasterBoard, kLevelsBackBoard,
                              kOnlineBoard,       {108, 113},      {296, 113},      {415, 113},   {240, 230}};
    std::set<std::string> seen;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SetUp();
        std::mt19937 rng(seed);
        auto pick = [&]() -> Point {
            if (rng() % 3 == 0) return {static_cast<float>(rng() % 600) - 60, static_cast<float>(rng() % 440) - 60};
            Point p = hotspots[rng() % std::size(hotspots)];
            return {p.x + static_cast<float>(rng() % 7) - 3, p.y + static_cast<float>(rng() % 7) - 3};
        };
        for (int step = 0; step < 1500; ++step) {
            switch (rng() % 6) {
                case 0: window->sendTouchBegan(pick()); break;
                case 1: window->sendTouchMoved(pick()); break;
                case 2: window->sendTouchEnded(pick()); break;
                case 3: tap(pick()); break;
                case 4: window->sendTouchCancelled(); break;
                default: break;
            }
            const double waits[] = {0, 0.01, 0.05, 0.1, 0.15, 0.25, 0.5, 1.3, 3.0};
            advance(waits[rng() % std::size(waits)]);
            ASSERT_EQ(root()->subviews().size(), 1u) << "seed " << seed << " step " << step;
            auto only = root()->subviews().front();
            ASSERT_TRUE(only == home() || std::dynamic_pointer_cast<KSGameView>(only)) << "seed " << seed;
            seen.insert(showing());
            if (auto m = match(); m && m->isOptions()) seen.insert("options");
        }
        TearDown();
    }
    // The storm is only worth something if it went everywhere.
    for (const char* place : {"home", "about", "levels", "online", "two", "computer", "practice", "options"}) {
        EXPECT_TRUE(seen.count(place)) << "the storm never reached " << place;
    }
}

}  // namespace
