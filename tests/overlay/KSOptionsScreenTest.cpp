/*
 * Drives the options overlay of a running two-player match and checks what each touch does to the
 * knob, ticks, swatches, sound volume, current figure and the screen shown. The fixture opens the
 * overlay through the match, then most tests call the overlay's own touch methods, so the match's
 * routing stays out of the result; the last test goes through the window to cover that routing.
 * Drags need a touch-down on the knob, then moves, then a touch-up. Effects are read back from
 * shared state: the sound manager's loop, the current player and the log lines.
 */
#include <gtest/gtest.h>

#include "tests/support/LaunchedGame.h"

using namespace shelltest;
using platform::Point;
using platform::Rect;

namespace {

// A two-player match with its overlay open, touched the way the match hands touches over.
class OptionsScreen : public LaunchedGame {
protected:
    // Launching, starting the match and opening the overlay all write to the shared log, so it is
    // cleared last; tests that read it then see only what their own touches wrote. The half second
    // after showOptions lets the overlay finish opening before the first touch.
    void SetUp() override {
        LaunchedGame::SetUp();
        game = startMode(kTwoPlayersButton);
        ASSERT_TRUE(game);
        advance(0.2);
        game->showOptions();
        advance(0.5);
        overlay = game->optionsScreen_;
        ASSERT_TRUE(overlay);
        ASSERT_EQ(KSOptionsScreen::optionsScreen(), overlay);
        log.clear();
    }
    // The fixture's shared pointers would keep the match and its overlay alive, so they are
    // dropped before the base class takes the game down.
    void TearDown() override {
        overlay.reset();
        game.reset();
        LaunchedGame::TearDown();
    }

    void touchDown(Point p) { overlay->optionsTouchesBegan(touchAt(p)); }
    void touchUp(Point p) { overlay->optionsTouchesEnded(touchAt(p)); }
    void press(Point p) {
        touchDown(p);
        touchUp(p);
    }
    // Drags from p by dx in steps, the way moves arrive: each with its previous location.
    void dragBy(Point p, float dx, int steps = 4) {
        // The drag takes hold only if p lies on the knob, which is why callers pass knobCentre().
        touchDown(p);
        Point at = p;
        for (int i = 0; i < steps; ++i) {
            // The finger also sinks 3 points a step, 12 over the default four, so a knob that
            // followed it vertically would be caught by the check on y.
            Point next{at.x + dx / steps, at.y + 3};
            overlay->optionsTouchesMoved(touchAt(next, at));
            at = next;
        }
        // Letting go at the last point ends the drag, so the next one starts without a held knob.
        touchUp(at);
    }
    // Read afresh at each call, because a second drag must start where the first one left the
    // knob.
    Point knobCentre() const { return overlay->soundfx_slider_knob_->frame().center(); }
    float knobX() const { return overlay->soundfx_slider_knob_->frame().x(); }
    std::string swatchPicture(const std::string& color) const {
        // at() throws for a colour without a swatch, where operator[] would quietly add an empty
        // entry to the map.
        return overlay->players_.at(color)->image()->path();
    }
    // This is the volume of the sound itself, not the overlay's stored number, so it shows whether
    // a change reached the sound manager.
    float loopVolume() const { return KSSoundManager::sounds().at("light-wind-and-birds-loop")->volume(); }

    std::shared_ptr<KSGameView> game;
    std::shared_ptr<KSOptionsScreen> overlay;
};

// Each point lies 7 or 8 points inside the top left corner of its checkbox picture; the bow box,
// for instance, is drawn at 182,122 and touched at 190,130.
const Point kSoundBox{45, 62};
const Point kBowBox{190, 130};
const Point kCrossbowBox{318, 130};

TEST_F(OptionsScreen, StartsAtFullVolumeWithSoundOnBowAndRed) {
    EXPECT_EQ(overlay->sfxvolume(), 1.0f);
    EXPECT_TRUE(overlay->isSoundOn());
    EXPECT_EQ(knobX(), 411.0f);
    EXPECT_FALSE(overlay->bow_check_->isHidden());
    EXPECT_TRUE(overlay->crossbow_check_->isHidden());
    EXPECT_EQ(overlay->subviews().back(), overlay->titles_) << "the titles lie in front of everything";
    EXPECT_EQ(overlay->subviews().front(), overlay->blurred_);
    // Titles centred on x 239.
    const auto& titles = overlay->titles_->subviews();
    ASSERT_EQ(titles.size(), 5u);
    EXPECT_FLOAT_EQ(titles[0]->frame().center().x, 239.0f);
    EXPECT_FLOAT_EQ(titles[4]->frame().center().x, 239.0f);
}

// Children are compared by index because their order is also the drawing order, back to front. A
// picture added or moved in the overlay shifts the rows here and the indices checked after the
// loop.
TEST_F(OptionsScreen, EveryPictureSitsAtItsPlaceInItsLayer) {
    const struct {
        const char* picture;
        Point topLeft;
        bool hidden;
    } panel[] = {
        {"options/blurred_background_image.png", {0, 0}, false}, {"options/boundingbox.png", {0, 0}, false},
        {"options/checkbox.png", {38, 55}, false},    {"options/checkbox.png", {182, 122}, false},
        {"options/checkbox.png", {310, 122}, false},  {"options/tick.png", {38, 55}, false},
        {"options/tick.png", {182, 122}, false},      {"options/tick.png", {310, 122}, true},
        {"options/slider.png", {81, 64}, false},      {"options/knob.png", {411, 58}, false},
        {"options/black_off.png", {41, 230}, false},  {"options/blue_off.png", {124, 230}, false},
        {"options/brown_off.png", {207, 230}, false}, {"options/green_off.png", {288, 230}, false},
        {"options/red_on.png", {370, 230}, false},
    };
    // The soundfx title is 200 wide and the colour title 120: w * -0.5 + 240 - 1.
    const struct {
        const char* picture;
        Point topLeft;
    } titles[] = {{"options/soundfx.png", {139, 25}}, {"options/bow_type.png", {39, 124}},
                  {"options/bow.png", {217, 124}},    {"options/crossbow.png", {342, 124}},
                  {"options/color.png", {179, 197}}};

    auto pictureOf = [](const std::shared_ptr<platform::View>& v) -> std::string {
        auto image = std::dynamic_pointer_cast<platform::ImageView>(v);
        return image && image->image() ? image->image()->path() : std::string("<none>");
    };
    const auto& children = overlay->subviews();
    // The extra child is the titles layer, which comes after the panel pictures.
    ASSERT_EQ(children.size(), std::size(panel) + 1);
    for (size_t i = 0; i < std::size(panel); ++i) {
        // The picture name is searched for within the path, so a directory in front of it does not
        // matter.
        EXPECT_NE(pictureOf(children[i]).find(panel[i].picture), std::string::npos) << i << ": " << pictureOf(children[i]);
        EXPECT_EQ(children[i]->frame().origin, panel[i].topLeft) << panel[i].picture;
        EXPECT_EQ(children[i]->isHidden(), panel[i].hidden) << panel[i].picture;
    }
    EXPECT_EQ(children[5], overlay->soundfx_check_);
    EXPECT_EQ(children[6], overlay->bow_check_);
    EXPECT_EQ(children[7], overlay->crossbow_check_);
    EXPECT_EQ(children[9], overlay->soundfx_slider_knob_);
    EXPECT_EQ(children.back(), overlay->titles_);
    EXPECT_EQ(overlay->titles_->frame(), Rect(0, 0, 480, 320));

    const auto& inTitles = overlay->titles_->subviews();
    ASSERT_EQ(inTitles.size(), std::size(titles));
    for (size_t i = 0; i < std::size(titles); ++i) {
        EXPECT_NE(pictureOf(inTitles[i]).find(titles[i].picture), std::string::npos) << pictureOf(inTitles[i]);
        EXPECT_EQ(inTitles[i]->frame().origin, titles[i].topLeft) << titles[i].picture;
    }
}

// The knob travels from x 81 to 411, and the volume is (x - 81) / 330. A drag of -33 leaves it at
// 378, giving 297 / 330 = 0.9. The drags of -1000 and +400 run past the ends and must stop at 81
// and 411.
TEST_F(OptionsScreen, SliderClampsAndMapsTheKnobToTheVolume) {
    const struct {
        float dx;
        float knob;
        float volume;
    } cases[] = {
        {-165, 246, 0.5f}, {-1000, 81, 0.0f}, {+400, 411, 1.0f}, {-33, 378, 0.9f}, {-330, 81, 0.0f},
    };
    for (const auto& c : cases) {
        // Knob and volume both go back to full, since the rows share one overlay and each distance
        // is measured from 411.
        overlay->soundfx_slider_knob_->setFrame(Rect(411, 58, 24, 24));
        overlay->setSfxvolume(1.0f);
        dragBy(knobCentre(), c.dx);
        EXPECT_FLOAT_EQ(knobX(), c.knob) << c.dx;
        EXPECT_NEAR(overlay->sfxvolume(), c.volume, 1e-6) << c.dx;
        EXPECT_NEAR(loopVolume(), c.volume, 1e-6) << "the playing ambience follows at once";
        EXPECT_EQ(overlay->soundfx_slider_knob_->frame().y(), 58.0f) << "the knob moves only sideways";
    }
}

// The step of a move is a float, as the touch points are; only the new place is summed and clamped in double.
// Summing the two touch points in double instead lands one float away on points like these.
TEST_F(OptionsScreen, KnobStepIsTheFloatDifferenceOfTheTouchPoints) {
    const struct {
        float knob, previous, current, expected;
    } cases[] = {
        {167.123062f, 110.887398f, 335.884003f, 392.11969f},
        {300.052246f, 247.146774f, 67.1837387f, 120.089203f},
        {399.397217f, 318.451904f, 5.60121346f, 86.5465393f},
    };
    for (const auto& c : cases) {
        overlay->soundfx_slider_knob_->setFrame(Rect(c.knob, 58, 24, 24));
        touchDown(knobCentre());
        // The touch points have nothing to do with where the knob stands: only their difference
        // moves it. In the first row that is about 224.9966, taking the knob from 167.1231 to
        // 392.1197.
        overlay->optionsTouchesMoved(touchAt({c.current, 70}, {c.previous, 70}));
        touchUp({c.current, 70});
        // Compared exactly, because a tolerance would hide the single-float difference this test
        // exists to catch.
        EXPECT_EQ(knobX(), c.expected) << c.knob;
        EXPECT_EQ(overlay->sfxvolume(), static_cast<float>((static_cast<double>(c.expected) - 81) / 330)) << c.knob;
    }
}

// Ticking the sound on again takes the volume from where the knob is now, not from the value
// before muting. It was 0.7 at x 312, the muted drag brings the knob to 378, and so 0.9 comes
// back.
TEST_F(OptionsScreen, SoundTickSilencesWhereverTheKnobStands) {
    dragBy(knobCentre(), -99);  // knob at 312: 0.7
    EXPECT_NEAR(overlay->sfxvolume(), 0.7f, 1e-6);

    press(kSoundBox);
    EXPECT_FALSE(overlay->isSoundOn());
    EXPECT_EQ(overlay->sfxvolume(), 0.0f);
    EXPECT_EQ(loopVolume(), 0.0f);

    dragBy(knobCentre(), +66);  // the knob still moves, the volume stays 0
    EXPECT_FLOAT_EQ(knobX(), 378.0f);
    EXPECT_EQ(overlay->sfxvolume(), 0.0f);

    press(kSoundBox);
    EXPECT_TRUE(overlay->isSoundOn());
    EXPECT_NEAR(overlay->sfxvolume(), 0.9f, 1e-6);
    EXPECT_NEAR(loopVolume(), 0.9f, 1e-6);
}

// The first touch lands away from the knob, so the move that follows has nothing to slide.
TEST_F(OptionsScreen, MovesWithoutADragOnTheKnobDoNothing) {
    touchDown({250, 180});
    overlay->optionsTouchesMoved(touchAt({100, 180}, {250, 180}));
    touchUp({100, 180});
    EXPECT_EQ(knobX(), 411.0f);
    EXPECT_EQ(overlay->sfxvolume(), 1.0f);
    // A touch-up ends any drag: a move after it moves nothing.
    touchDown(knobCentre());
    touchUp(knobCentre());
    overlay->optionsTouchesMoved(touchAt({300, 70}, {420, 70}));
    EXPECT_EQ(knobX(), 411.0f);
}

// The two boxes act as one toggle: pressing the box that is already ticked also changes the bow.
// The rows depend on their order, each starting from the bow the one before left, with the plain
// bow first.
TEST_F(OptionsScreen, EitherBowBoxSwapsTheChoice) {
    auto figure = KSPlayer::currentPlayer();
    ASSERT_TRUE(figure);
    const struct {
        Point box;
        const char* bowType;
    } steps[] = {
        {kBowBox, "crossbow"}, {kBowBox, "bow"}, {kCrossbowBox, "crossbow"}, {kCrossbowBox, "bow"},
        {kCrossbowBox, "crossbow"}, {kBowBox, "bow"},
    };
    for (const auto& s : steps) {
        press(s.box);
        EXPECT_EQ(figure->bowType(), s.bowType);
        bool crossbow = std::string(s.bowType) == "crossbow";
        EXPECT_EQ(overlay->bow_check_->isHidden(), crossbow);
        EXPECT_EQ(overlay->crossbow_check_->isHidden(), !crossbow);
    }
}

TEST_F(OptionsScreen, SwatchesRecolourTheFigureWithExactlyOneOn) {
    auto figure = KSPlayer::currentPlayer();
    ASSERT_TRUE(figure);
    const struct {
        const char* color;
        Point at;
    } swatches[] = {{"black", {50, 240}}, {"blue", {130, 250}}, {"brown", {220, 240}},
                    {"green", {300, 260}}, {"red", {380, 240}}};
    for (const auto& s : swatches) {
        press(s.at);
        EXPECT_EQ(figure->color(), s.color);
        // The stored colour alone would not prove a redraw, so the body picture is checked as
        // well.
        EXPECT_NE(figure->bodyView()->image()->path().find(std::string("colors/") + s.color), std::string::npos)
            << "the figure rebuilds its pictures";
        for (const auto& [name, swatch] : overlay->players_) {
            bool on = name == s.color;
            EXPECT_NE(swatchPicture(name).find(name + (on ? "_on" : "_off")), std::string::npos) << name;
        }
    }
    // With no swatch of that name all five go off. The figure stays red because red was the last
    // swatch pressed, so that row must remain last.
    overlay->setPlayerColor("purple", true);
    for (const auto& [name, swatch] : overlay->players_) EXPECT_NE(swatchPicture(name).find("_off"), std::string::npos);
    EXPECT_EQ(figure->color(), "red") << "an unknown colour leaves the figure alone";
}

TEST_F(OptionsScreen, ShowResendsTheFigureItsOwnColour) {
    auto figure = KSPlayer::currentPlayer();
    ASSERT_TRUE(figure);
    figure->setColor("green");  // stored only: the pictures are still red
    ASSERT_EQ(figure->bodyView()->image()->path().find("green"), std::string::npos);
    // Showing the overlay again passes the stored colour back to the figure, which rebuilds its
    // pictures, and sets the swatches to match.
    overlay->show();
    EXPECT_NE(figure->bodyView()->image()->path().find("colors/green"), std::string::npos);
    EXPECT_NE(swatchPicture("green").find("green_on"), std::string::npos);
    EXPECT_NE(swatchPicture("red").find("red_off"), std::string::npos);
    EXPECT_EQ(overlay->blurred_->presentationAlpha(), 0.0f) << "the backdrop fades in again";
    advance(0.3);
    EXPECT_EQ(overlay->blurred_->presentationAlpha(), 1.0f);
}

// The rows probe the edges. Home takes x from 15 up to but not including 110 and y from 275 up to
// but not including 300. Close takes x from 325 up to but not including 420, and still answers at
// y 319, where home no longer does.
TEST_F(OptionsScreen, HomeAndCloseAreasIncludingTheStripBelowTheScreen) {
    const struct {
        Point at;
        const char* result;
    } cases[] = {
        {{20, 280}, "home"},     {{15, 275}, "home"},     {{109.9f, 299.9f}, "home"}, {{110, 280}, "open"},
        {{20, 300}, "open"},     {{20, 310}, "open"},     {{330, 310}, "closed"},     {{325, 275}, "closed"},
        {{419, 319}, "closed"},  {{420, 300}, "open"},    {{324, 300}, "open"},       {{200, 290}, "open"},
    };
    for (const auto& c : cases) {
        // A row may leave the match or close the overlay, so each starts from a newly launched
        // game.
        SetUp();
        log.clear();
        press(c.at);
        advance(0.5);
        std::string result = homeShows() ? "home" : (game->isOptions() ? "open" : "closed");
        EXPECT_EQ(result, c.result) << c.at.x << "," << c.at.y;
        EXPECT_EQ(logged("hit!"), std::string(c.result) == "home") << c.at.x << "," << c.at.y;
        if (std::string(c.result) == "closed") {
            EXPECT_TRUE(overlay->isHidden());
        }
        // Going home must replace the match view, not stack a second screen on top of it.
        EXPECT_EQ(root()->subviews().size(), 1u);
        TearDown();
    }
}

TEST_F(OptionsScreen, LogsEveryTouchDownAndUp) {
    touchDown({100.5f, 200.25f});
    touchUp({100.5f, 200.25f});
    press({20, 280});
    const std::vector<std::string> expected = {"touch 100.500000,200.250000", "touched", "touch 20.000000,280.000000",
                                               "hit!", "touched"};
    std::vector<std::string> overlayLines;
    for (const auto& l : log) {
        // The prefix test keeps both the "touch x,y" and the "touched" lines, while lines logged
        // by other parts of the game are dropped.
        if (l.rfind("touch", 0) == 0 || l == "hit!") overlayLines.push_back(l);
    }
    EXPECT_EQ(overlayLines, expected);
}

// The coordinates arrive unchanged, and the swap from bow to crossbow shows that the overlay acted
// on them.
TEST_F(OptionsScreen, MatchHandsItsTouchesToTheOverlay) {
    window->sendTouchBegan(kBowBox);
    window->sendTouchEnded(kBowBox);
    EXPECT_EQ(KSPlayer::currentPlayer()->bowType(), "crossbow");
    EXPECT_TRUE(logged("touch 190.000000,130.000000"));
    EXPECT_TRUE(logged("touched"));
}

}  // namespace
