// Turn flow: the clock, the change of turn after real shots, and the gate in front of every touch.

#include <random>

#include "tests/support/MatchFixture.h"

using platform::Point;

class TurnsTest : public MatchFixture {};

TEST_F(TurnsTest, ClockShowsElapsedTimeFromTheFirstTickAndStopsAtTheEnd) {
    startMatch(Mode::Two);
    platform::RunLoop::main().advanceTo(0.999);
    EXPECT_EQ(match->time_->text(), "23:59");
    platform::RunLoop::main().advanceTo(1.0);
    EXPECT_EQ(match->time_->text(), "00:00");
    for (int second = 2; second <= 60; ++second) platform::RunLoop::main().advanceTo(second);
    EXPECT_EQ(match->time_->text(), "00:59");
    platform::RunLoop::main().advanceTo(61.0);
    EXPECT_EQ(match->time_->text(), "01:00");
    EXPECT_EQ(match->timer(), 61);

    match->setHealth(0, 1);
    for (int second = 62; second <= 70; ++second) platform::RunLoop::main().advanceTo(second);
    EXPECT_EQ(match->time_->text(), "01:00");
    EXPECT_EQ(match->timer(), 61);
}

TEST_F(TurnsTest, TwoPlayersAlternateWithABannerThatATouchEnds) {
    startMatch(Mode::Two);
    auto red = figure(0);
    auto blue = figure(1);
    advance(0.2);

    // Red drags down and to the left: the shot goes up and to the right.
    shoot({300, 150}, {250, 200});
    EXPECT_EQ(KSArrow::flyCount(), 1);
    EXPECT_EQ(KSPlayer::currentPlayer(), blue) << "the turn passes at the launch";
    flyOut();
    ASSERT_EQ(KSArrow::flyCount(), 0);
    EXPECT_FALSE(match->isPaused());

    advance(1.2);
    EXPECT_EQ(match->gameView_->frame().origin, (Point{panOriginFor(*blue), 0}));
    ASSERT_TRUE(match->isPaused());
    ASSERT_EQ(match->pausedView_->subviews().size(), 1u);
    const auto& banner = match->pausedView_->subviews()[0];
    EXPECT_EQ(pictureOf(banner), "popupplayer2.png");
    EXPECT_EQ(banner->frame().center(), (Point{240, 160}));
    EXPECT_FALSE(match->pausedView_->isHidden());

    // Beginning and moving do nothing while the banner shows; the end takes it away and fires nothing.
    const float startx = match->startx();
    down({100, 100});
    move({200, 250});
    EXPECT_TRUE(match->startLineNubView_->isHidden());
    EXPECT_TRUE(match->angleLabel_->isHidden());
    EXPECT_EQ(match->startx(), startx);
    up({200, 250});
    EXPECT_FALSE(match->isPaused());
    EXPECT_TRUE(match->pausedView_->isHidden());
    EXPECT_TRUE(match->pausedView_->subviews().empty());
    EXPECT_EQ(KSArrow::flyCount(), 0);
    EXPECT_EQ(KSPlayer::currentPlayer(), blue);

    // Blue drags down and to the right: up and to the left, back towards red.
    shoot({200, 150}, {250, 200});
    EXPECT_EQ(KSPlayer::currentPlayer(), red);
    flyOut();
    advance(1.2);
    EXPECT_EQ(match->gameView_->frame().origin, (Point{panOriginFor(*red), 0}));
    ASSERT_EQ(match->pausedView_->subviews().size(), 1u);
    EXPECT_EQ(pictureOf(match->pausedView_->subviews()[0]), "popupplayer1.png");
    EXPECT_EQ(match->arrows_->subviews().size(), 2u) << "spent arrows stay where they landed";
}

TEST_F(TurnsTest, PracticeReturnsToTheOneFigureWithoutABanner) {
    startMatch(Mode::Practice);
    auto red = figure(0);
    shoot({300, 150}, {250, 200});
    EXPECT_EQ(KSPlayer::currentPlayer(), red);
    flyOut();
    advance(1.2);
    EXPECT_EQ(match->gameView_->frame().origin, (Point{10, 0}));
    EXPECT_FALSE(match->isPaused());
    EXPECT_TRUE(match->pausedView_->subviews().empty());
    // The figure aims again at once.
    down({100, 100});
    EXPECT_FALSE(match->startLineNubView_->isHidden());
}

TEST_F(TurnsTest, ASecondEndOfShotAfterTheEndChangesNothing) {
    startMatch(Mode::Two);
    match->setHealth(-10, 1);
    const Point camera = match->gameView_->frame().origin;
    const size_t world = match->gameView_->subviews().size();
    match->arrowHitTheGround();
    match->arrowHitTheGround();
    EXPECT_EQ(match->gameView_->frame().origin, camera);
    EXPECT_EQ(match->gameView_->subviews().size(), world);
    EXPECT_FALSE(match->isPaused());
}

// Every state of the match against every kind of touch: the gate decides who gets it.
enum class State { Ready, Flying, Over, OverFlying, ComputerMoving, Paused, Options };
enum class Phase { Began, Moved, Ended, ButtonBegan };

class GateTest : public MatchFixture {
protected:
    void enter(State s) {
        startMatch(Mode::Two);
        advance(0.2);
        switch (s) {
            case State::Ready: break;
            case State::Flying: match->fireArrow(); break;
            case State::Over: match->gameOver_ = true; break;
            case State::OverFlying:
                match->fireArrow();
                match->gameOver_ = true;
                break;
            case State::ComputerMoving: match->opponentsMove_ = true; break;
            case State::Paused:
                match->pausedView_->addSubview(platform::View::create(platform::Rect(0, 0, 10, 10)));
                match->pausedView_->setHidden(false);
                match->paused_ = true;
                break;
            case State::Options:
                match->toggleOptions();
                advance(0.5);
                // As if the knob had been grabbed: a move then slides it.
                match->optionsScreen_->target_ = match->optionsScreen_->soundfx_slider_knob_;
                break;
        }
        log.clear();
    }

    // What the touch did, as a list of effects.
    std::string touch(Phase phase) {
        const float startx = match->startx();
        const float flying = KSArrow::flyCount();
        const bool wasPaused = match->isPaused();
        const bool wasOptions = match->isOptions();
        const float alpha = match->optionsScreen_->alpha();
        const float knob = match->optionsScreen_->soundfx_slider_knob_->frame().x();
        const Point p{100, 100};
        switch (phase) {
            case Phase::Began: match->touchesBegan(touchAt(p)); break;
            case Phase::Moved: match->touchesMoved(touchAt(p, {120, 100})); break;
            case Phase::Ended: match->touchesEnded(touchAt(p)); break;
            case Phase::ButtonBegan: match->touchesBegan(touchAt({455, 20})); break;
        }
        std::string effects;
        auto note = [&](bool happened, const char* what) {
            if (happened) effects += effects.empty() ? what : std::string("+") + what;
        };
        note(match->superview() == nullptr, "home");
        note(wasPaused && !match->isPaused(), "dismiss");
        note(logged("touch") || match->optionsScreen_->soundfx_slider_knob_->frame().x() != knob, "overlay");
        note(match->isOptions() != wasOptions || match->optionsScreen_->alpha() != alpha, "toggle");
        note(match->startx() != startx || !match->angleLabel_->isHidden() || KSArrow::flyCount() > flying, "aim");
        return effects;
    }
};

TEST_F(GateTest, FirstRowThatAppliesDecides) {
    struct Row {
        State state;
        const char* name;
        const char* began;
        const char* moved;
        const char* ended;
        const char* button;
    } rows[] = {
        // A move or an end with no beginning the match took as an aim neither aims nor fires.
        {State::Ready, "ready", "aim", "", "", "toggle"},
        {State::Flying, "flying", "", "", "", ""},
        {State::Over, "over", "home", "", "", "home"},
        {State::OverFlying, "over while flying", "home", "", "", "home"},
        {State::ComputerMoving, "computer moving", "", "", "", ""},
        {State::Paused, "paused", "", "", "dismiss", ""},
        {State::Options, "options", "overlay", "overlay", "overlay", "toggle"},
    };
    for (const auto& row : rows) {
        const std::pair<Phase, const char*> phases[] = {
            {Phase::Began, row.began}, {Phase::Moved, row.moved}, {Phase::Ended, row.ended},
            {Phase::ButtonBegan, row.button}};
        for (const auto& [phase, expected] : phases) {
            enter(row.state);
            EXPECT_EQ(touch(phase), expected) << row.name << ", phase " << static_cast<int>(phase);
        }
    }
}

TEST_F(GateTest, AnyTouchSequenceKeepsTheFlagsSound) {
    for (Mode mode : {Mode::Two, Mode::Computer, Mode::Practice}) {
        platform::seedRandom(2024);
        startMatch(mode);
        auto game = match;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-50, 530), y(-50, 370), dt(0, 0.4f);
        for (int i = 0; i < 1500; ++i) {
            // Touches near the options button come often enough to open and close the overlay in between.
            const bool nearButton = rng() % 6 == 0;
            const Point p = nearButton ? Point{455, 20} : Point{x(rng), y(rng)};
            switch (rng() % 5) {
                case 0: game->touchesBegan(touchAt(p)); break;
                case 1: game->touchesMoved(touchAt(p, {x(rng), y(rng)})); break;
                case 2: game->touchesEnded(touchAt(p)); break;
                case 3: game->touchesCancelled(touchAt(p)); break;
                case 4: advance(dt(rng)); break;
            }
            // The banner and the flag come and go together.
            ASSERT_EQ(game->isPaused(), game->pausedView_->subviews().size() == 1) << i;
            if (game->isPaused()) {
                ASSERT_FALSE(game->pausedView_->isHidden()) << i;
            }
            ASSERT_LE(game->pausedView_->subviews().size(), 1u) << i;
            // One arrow at a time in every mode: against the computer no touch looses its arrow, and its one move
            // for each of the person's shots waits until nothing flies.
            ASSERT_LE(KSArrow::flyCount(), 1) << i << " mode " << game->mode();
            ASSERT_LE(game->targetAnimation_, 1.0000001f) << i << ": one computer move at a time";
            if (!game->isAgainstComp()) {
                ASSERT_FALSE(game->isOpponentsMove()) << i;
            }
            if (!game->isOptions()) {
                ASSERT_TRUE(game->optionsScreen_->isHidden()) << i;
            }
        }
    }
}

TEST_F(TurnsTest, AShotLoosedDuringTheSettlingDelayLeavesOneBannerThatOneTouchClears) {
    startMatch(Mode::Two);
    advance(0.2);
    shoot({300, 150}, {250, 200});
    flyOut();
    // Blue shoots at once, before red's shot has ended: both ends announce a turn.
    advance(0.3);
    shoot({200, 150}, {250, 200});
    ASSERT_EQ(KSArrow::flyCount(), 1);
    flyOut();
    advance(1.3);
    ASSERT_TRUE(match->isPaused());
    EXPECT_EQ(match->pausedView_->subviews().size(), 1u);
    EXPECT_EQ(pictureOf(match->pausedView_->subviews()[0]), "popupplayer1.png");
    down({100, 100});
    up({100, 100});
    EXPECT_FALSE(match->isPaused());
    EXPECT_TRUE(match->pausedView_->subviews().empty()) << "no stale banner waits under the next one";
}
