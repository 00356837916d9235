// The match scene: what load, addPlayer and addTarget build, and where.

#include <cmath>

#include "flight/KSTarget.h"
#include "tests/support/MatchFixture.h"

using platform::Rect;

namespace {
KSHitTarget* asTarget(const std::shared_ptr<KSPlayer>& p) { return p.get(); }
}  // namespace

class SceneTest : public MatchFixture {};

TEST_F(SceneTest, LayersSitWhereTheGameDrawsThem) {
    startMatch(Mode::Two);
    struct Case {
        const char* name;
        platform::View::Ptr view;
        Rect frame;
    } cases[] = {
        {"match", match, Rect(0, 0, 480, 320)},
        {"gameView", match->gameView_, Rect(0, 0, 5000, 800)},
        {"sky", match->sky_, Rect(0, -1250, 5000, 1517)},
        {"ground", match->ground_, Rect(0, 265.5f, 5000, 305)},
        {"arrows", match->arrows_, Rect(0, 0, 5000, 1517)},
        {"sun", match->sun_, Rect(12, 30, 221, 123)},
        {"healthView", match->healthView_, Rect(0, 290, 480, 30)},
        // Taller than wide: the controls layer is not the screen's shape, and must not clip what lies past x 320.
        {"controlsView", match->controlsView_, Rect(0, 0, 320, 480)},
        {"pausedView", match->pausedView_, Rect(0, 0, 480, 320)},
        {"optionsScreen", match->optionsScreen_, Rect(0, 0, 480, 320)},
        {"redHealthBar", match->redHealthBar_, Rect(10, 7, 182, 14)},
        {"blueHealthBar", match->blueHealthBar_, Rect(288, 7, 182, 14)},
        {"redHealthRightCap", match->redHealthRightCap_, Rect(192, 7, 5, 14)},
        {"blueHealthRightCap", match->blueHealthRightCap_, Rect(470, 7, 5, 14)},
        // As tall as its outlined text, centred where a 50-point square at (20, 20) would be.
        {"angleLabel", match->angleLabel_, Rect(20, 35, 50, 20)},
        // Built leftwards from the blue outline: reading it back must keep the negative width.
        {"time", match->time_, Rect(283, 7, -86, 16)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.view->frame(), c.frame) << c.name;

    EXPECT_EQ(match->time_->frame().standardized(), Rect(197, 7, 86, 16));
    EXPECT_EQ(match->redHealthRightCap_->transform(), platform::AffineTransform::makeScale(-1, 1));
    EXPECT_EQ(match->lineView_->center(), (platform::Point{0, 2.5f}));
    EXPECT_EQ(match->lineView_->bounds().size, (platform::Size{100, 1}));
    EXPECT_EQ(match->lineView_->backgroundColor(), platform::Color::black());
    EXPECT_EQ(match->optionsButton_->frame().maxX(), 470);
    EXPECT_EQ(match->optionsButton_->frame().y(), 5);
    EXPECT_TRUE(match->optionsScreen_->isHidden());
    EXPECT_EQ(match->time_->text(), "23:59");
    EXPECT_EQ(match->time_->fontFamily(), "Marker Felt");
    EXPECT_EQ(match->time_->fontSize(), 16);
    EXPECT_EQ(match->time_->shadowOffset(), (platform::Size{0, 1}));
    EXPECT_EQ(match->time_->textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(match->time_->textColor(), platform::Color::black());
    EXPECT_EQ(match->time_->backgroundColor(), platform::Color::clear());
    EXPECT_EQ(match->time_->shadowColor(), platform::Color::white());
    // The readouts move over everything, so they are light letters in a dark outline, and cast no shadow.
    for (const auto& label : {match->angleLabel_, match->powerLabel_}) {
        EXPECT_EQ(label->fontFamily(), "Marker Felt-Wide");
        EXPECT_EQ(label->fontSize(), 13);
        EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Center);
        EXPECT_EQ(label->backgroundColor(), platform::Color::clear());
        EXPECT_GT(label->textColor().r + label->textColor().g + label->textColor().b, 2.5f);
        EXPECT_LT(label->outlineColor().r + label->outlineColor().g + label->outlineColor().b, 0.5f);
        EXPECT_EQ(label->outlineColor().a, 1);
        EXPECT_GE(label->outlineWidth(), 1);
        EXPECT_EQ(label->shadowColor().a, 0);
    }
    EXPECT_EQ(KSGameView::currentGame(), match);

    // Back to front: the world, the health strip, then the screen-fixed controls.
    ASSERT_EQ(match->subviews().size(), 3u);
    EXPECT_EQ(match->subviews()[0], match->gameView_);
    EXPECT_EQ(match->subviews()[1], match->healthView_);
    EXPECT_EQ(match->subviews()[2], match->controlsView_);
    const auto& world = match->gameView_->subviews();
    ASSERT_GE(world.size(), 7u);
    EXPECT_EQ(world[0], match->sky_);
    EXPECT_EQ(world[3], match->targetsView_);
    EXPECT_EQ(world[4], match->arrows_);
    EXPECT_EQ(world[5], match->ground_);
    EXPECT_EQ(world[6], match->players_);
    EXPECT_EQ(match->healthView_->subviews().back(), match->time_);

    // The caps lie under the fills and the fills under the outlines; in the controls layer the turn pictures lie
    // under the overlay, and the button over everything.
    const std::vector<platform::View::Ptr> strip = {
        match->redHealthLeftCap_, match->redHealthRightCap_, match->blueHealthLeftCap_, match->blueHealthRightCap_,
        match->redHealthBar_,     match->blueHealthBar_,     match->redHealth_,         match->blueHealth_,
        match->time_};
    EXPECT_EQ(match->healthView_->subviews(), strip);
    const std::vector<platform::View::Ptr> controls = {
        match->lineView_,   match->startLineNubView_, match->endLineNumbView_, match->angleLabel_,
        match->powerLabel_, match->pausedView_,       match->optionsScreen_,   match->optionsButton_};
    EXPECT_EQ(match->controlsView_->subviews(), controls);
}

TEST_F(SceneTest, BackdropReachesPastBothEndsOfTheField) {
    startMatch(Mode::Two);
    for (const auto& strip : {match->sky_, match->ground_}) {
        const auto& tiles = strip->subviews();
        // Fourteen tiles a step of 959 apart: the thirteen around the field, then the one beyond x 6713 that a
        // full-power shot from the blue figure needs. That one lies behind the tile before it, so the point where
        // they overlap shows the same edge it showed when the thirteen ended at x 6714.
        ASSERT_EQ(tiles.size(), 14u);
        for (int i = -6; i <= 5; ++i) EXPECT_EQ(tiles[i + 6]->frame().x(), i * 959.0f);
        EXPECT_EQ(tiles[12]->frame().x(), 7 * 959.0f);
        EXPECT_EQ(tiles[13]->frame().x(), 6 * 959.0f);
        EXPECT_EQ(tiles.front()->frame().minX(), -5754);
        EXPECT_EQ(tiles[12]->frame().maxX(), 7673);
        for (const auto& tile : tiles) EXPECT_TRUE(tile->subviews().empty()) << "every tile is a tile of the strip";
    }
    EXPECT_EQ(match->sky_->subviews()[0]->frame().height(), 1517);
    EXPECT_EQ(match->ground_->subviews()[0]->frame().height(), 305);
}

TEST_F(SceneTest, TwoFigureModesListRedThenBlue) {
    for (Mode mode : {Mode::Two, Mode::Computer}) {
        // The first draw of this seed lands the figure a float step away from where a sum in double would.
        platform::seedRandom(2024);
        const int r = platform::random();
        platform::seedRandom(2024);
        startMatch(mode);
        auto red = figure(0);
        auto blue = figure(1);
        ASSERT_TRUE(red && blue);
        ASSERT_EQ(match->targets().size(), 2u);
        EXPECT_EQ(match->targets()[0].lock().get(), asTarget(red));
        EXPECT_EQ(match->targets()[1].lock().get(), asTarget(blue));
        EXPECT_EQ(red->frame(), Rect(190, 150, 80, 145));
        EXPECT_EQ(red->color(), "red");
        EXPECT_EQ(blue->color(), "blue");
        // The position is drawn in single precision from one random number.
        EXPECT_EQ(blue->frame().x(), static_cast<float>(r) * 4.656612873077393e-10f * 1000.0f + 2520.0f);
        EXPECT_NE(blue->frame().x(), static_cast<float>(r * 4.656612873077393e-10 * 1000.0 + 2520.0));
        EXPECT_EQ(blue->frame().y(), 150);
        EXPECT_EQ(KSPlayer::currentPlayer(), red);
        EXPECT_FALSE(match->healthView_->isHidden());
        EXPECT_EQ(match->mode(), mode == Mode::Two ? "two" : "computer");

        // A tenth of a second later the blue figure faces the red one.
        advance(0.1);
        EXPECT_FLOAT_EQ(blue->angle(), 3.1415927f);
        EXPECT_EQ(blue->power(), 0);
    }
}

TEST_F(SceneTest, BlueStandsWithinItsBandForAnySeed) {
    for (unsigned long long seed : {1ull, 2ull, 3ull, 77ull, 1000ull}) {
        platform::seedRandom(seed);
        startMatch(Mode::Two);
        const float x = figure(1)->frame().x();
        EXPECT_GE(x, 2520);
        EXPECT_LT(x, 3520);
    }
}

TEST_F(SceneTest, PracticeHasTheTargetAndNoHealthStrip) {
    startMatch(Mode::Practice);
    EXPECT_EQ(KSPlayer::players().size(), 1u);
    ASSERT_EQ(match->targets().size(), 2u);
    EXPECT_EQ(match->targets()[0].lock().get(), asTarget(figure(0)));
    ASSERT_EQ(match->targetsView_->subviews().size(), 1u);
    auto target = std::dynamic_pointer_cast<KSTarget>(match->targetsView_->subviews()[0]);
    ASSERT_TRUE(target);
    EXPECT_EQ(match->targets()[1].lock().get(), static_cast<KSHitTarget*>(target.get()));
    EXPECT_EQ(target->frame(), Rect(1500, 150, 100, 150));
    // The back piece stands in front of the arrow layer, just right of the face.
    const auto& back = match->players_->subviews().back();
    EXPECT_EQ(pictureOf(back), "target_back.png");
    EXPECT_EQ(back->frame().x(), 1603.5f);
    EXPECT_EQ(back->frame().y(), 150);
    EXPECT_EQ(match->mode(), "practice");

    // The clock counts even though its strip stays hidden.
    advance(1.0);
    EXPECT_TRUE(match->healthView_->isHidden());
    EXPECT_EQ(match->time_->text(), "00:00");
}
