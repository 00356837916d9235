// Every touch means one thing: scripted gestures driven through the window's touch delivery on the virtual
// clock, each leaving the match in a state the row pins. The rows are grouped by what they guard: the settling
// delay between two shots, and the options overlay.

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

#include "tests/support/MatchFixture.h"

using platform::Point;

namespace {

// A number as the snapshot writes it: whole points are enough to tell the computer's 420 from anything a drag
// looses, and a shot from a power-0 one.
std::string whole(float v) { return std::to_string(static_cast<int>(std::lround(v))); }

}  // namespace

class MatchTouchTest : public MatchFixture {
protected:
    Point last_{0, 0};

    // The state the rows look at, as "key=value" words:
    //   arrows    every arrow loosed in this match, oldest first, as colour:power
    //   marks     the aim marks on screen
    //   banner    the turn picture waiting for a touch
    //   overlay   up (it owns the touches) or down
    //   turn      the colour of the figure whose turn it is; computer: moving or idle
    //   screen    match, or home once the match has left the screen
    //   tick      the bow box the overlay ticks; holds: the current figure's bow
    //   knob      the volume knob's left edge; volume in hundredths
    //   red       red's drawn power and the bow frame it shows
    std::string snapshot() const {
        std::ostringstream s;
        std::string arrows;
        for (const auto& v : match->arrows_->subviews()) {
            auto arrow = std::dynamic_pointer_cast<KSArrow>(v);
            if (!arrow) continue;
            arrows += (arrows.empty() ? "" : ",") + arrow->color() + ":" + whole(arrow->power());
        }
        s << "arrows=" << (arrows.empty() ? "none" : arrows);
        std::string marks;
        const std::pair<platform::View::Ptr, const char*> all[] = {{match->startLineNubView_, "dot"},
                                                                   {match->lineView_, "line"},
                                                                   {match->endLineNumbView_, "end"},
                                                                   {match->angleLabel_, "angle"},
                                                                   {match->powerLabel_, "power"}};
        for (const auto& [view, name] : all)
            if (!view->isHidden()) marks += (marks.empty() ? "" : "+") + std::string(name);
        s << " marks=" << (marks.empty() ? "none" : marks);
        const bool bannerShown = match->isPaused() && !match->pausedView_->isHidden() &&
                                 match->pausedView_->subviews().size() == 1;
        s << " banner=" << (bannerShown ? pictureOf(match->pausedView_->subviews()[0]) : "none");
        s << " overlay=" << (match->isOptions() ? "up" : "down");
        auto current = KSPlayer::currentPlayer();
        s << " turn=" << (current ? current->color() : "nobody");
        s << " computer=" << (match->isOpponentsMove() ? "moving" : "idle");
        s << " screen=" << (match->superview() ? "match" : "home");
        const auto& o = *match->optionsScreen_;
        const bool bowTick = !o.bow_check_->isHidden(), crossbowTick = !o.crossbow_check_->isHidden();
        s << " tick=" << (bowTick == crossbowTick ? "both-or-none" : bowTick ? "bow" : "crossbow");
        s << " holds=" << (current ? current->bowType() : "nothing");
        s << " knob=" << whole(o.soundfx_slider_knob_->frame().x()) << " volume=" << whole(o.sfxvolume() * 100);
        s << " red=" << whole(figure(0)->power()) << "/frame" << figure(0)->shownFrameIndex();
        return s.str();
    }

    // Each word of `expected` must be a word of the snapshot.
    void check(const std::string& expected, const std::string& where) const {
        const std::string state = " " + snapshot() + " ";
        std::istringstream words(expected);
        for (std::string word; words >> word;)
            EXPECT_NE(state.find(" " + word + " "), std::string::npos) << where << ": wanted " << word << " in\n" << state;
    }

    // Plays a script of steps separated by ';':
    //   down X,Y / move X,Y / up X,Y    the window's touch delivery; tap X,Y is down and up
    //   cancel                          the window takes the touch away (it lost the focus)
    //   slide DX                        a move DX points to the right of the last place
    //   button / close / home           a tap on the options button, the overlay's close or home area
    //   bowbox / crossbowbox / knob     a tap on the bow or crossbow box; knob puts the finger down on the knob
    //   shoot                           the current figure aims towards its opponent, holds and lets go
    //   flick                           a quick drag down and to the left, lifted at once
    //   wait S                          S seconds pass, tick by tick; land lets every arrow come to rest
    //   expect WORD...                  the words that must hold at this point
    void play(const std::string& name, const std::string& script) {
        std::istringstream steps(script);
        int index = 0;
        for (std::string step; std::getline(steps, step, ';'); ++index) {
            std::istringstream words(step);
            std::string op;
            words >> op;
            const std::string where = std::string(name) + ", step " + std::to_string(index) + " (" + step + ")";
            auto point = [&] {
                float x = 0, y = 0;
                char comma = 0;
                words >> x >> comma >> y;
                return Point{x, y};
            };
            auto tap = [&](Point p) {
                down(p);
                up(p);
            };
            if (op == "down") {
                last_ = point();
                down(last_);
            } else if (op == "move") {
                last_ = point();
                move(last_);
            } else if (op == "up") {
                last_ = point();
                up(last_);
            } else if (op == "tap") {
                tap(point());
            } else if (op == "cancel") {
                window->sendTouchCancelled();
            } else if (op == "slide") {
                float dx = 0;
                words >> dx;
                last_ = {last_.x + dx, last_.y};
                move(last_);
            } else if (op == "button") {
                tap({455, 20});
            } else if (op == "close") {
                tap({350, 290});
            } else if (op == "home") {
                tap({60, 285});
            } else if (op == "bowbox") {
                tap({197, 137});
            } else if (op == "crossbowbox") {
                tap({325, 137});
            } else if (op == "knob") {
                last_ = match->optionsScreen_->soundfx_slider_knob_->frame().center();
                down(last_);
            } else if (op == "shoot") {
                auto current = KSPlayer::currentPlayer();
                const bool red = current && current->playerId() == 0;
                shoot(red ? Point{300, 150} : Point{200, 150}, {250, 200});
            } else if (op == "flick") {
                down({300, 150});
                move({280, 200});
                up({280, 200});
            } else if (op == "wait") {
                double seconds = 0;
                words >> seconds;
                passTime(seconds);
            } else if (op == "land") {
                flyOut();
            } else if (op == "expect") {
                std::string rest, word;
                while (words >> word) rest += word + " ";
                check(rest, where);
            } else if (!op.empty()) {
                ADD_FAILURE() << where << ": no such step";
            }
        }
    }

    struct Row {
        const char* name;
        Mode mode;
        const char* script;
        const char* leaves;
    };
    void run(const Row& row) {
        startMatch(row.mode);
        advance(0.2);
        last_ = {0, 0};
        play(row.name, row.script);
        check(row.leaves, std::string(row.name) + ", at the end");
        // What a row leaves behind belongs to it alone.
        if (window->isTracking()) window->sendTouchCancelled();
        flyOut();
        discardMatch();
        platform::RunLoop::main().reset();
        KSArrow::resetForTests();
        KSPlayer::initNewGame();
    }
};

// After a shot has landed the 1.2 s settling delay runs before the turn is announced. Only a touch whose
// beginning the match took as an aim for the figure whose turn it is can loose an arrow; against the computer no
// touch aims from the launch of the person's arrow until the launch of the computer's, and the computer moves
// exactly once for each shot of the person's.
TEST_F(MatchTouchTest, AroundTheSettlingDelay) {
    const Row rows[] = {
        // Two players.
        {"two: a drag begun in flight and lifted in the delay fires nothing",
         Mode::Two, "shoot; wait 0.1; down 200,150; land; wait 0.3; move 250,200; expect marks=none; up 250,200",
         "arrows=red:106 marks=none turn=blue banner=none"},
        {"two: a touch begun in flight and lifted in the delay without moving fires nothing",
         Mode::Two, "shoot; wait 0.1; down 250,200; land; wait 0.3; up 100,100",
         "arrows=red:106 marks=none turn=blue"},
        {"two: a drag begun in the delay and held until the banner: its end dismisses it and takes the marks",
         Mode::Two, "shoot; land; wait 0.3; down 200,150; move 250,200; expect marks=dot+line+end+angle+power; "
                    "wait 1.0; expect banner=popupplayer2.png; up 250,200",
         "arrows=red:106 marks=none banner=none turn=blue"},
        {"two: a drag begun and lifted in the delay is the next shooter's shot",
         Mode::Two, "shoot; land; wait 0.3; down 200,150; move 250,200; wait 0.15; up 250,200",
         "arrows=red:106,blue:106 marks=none turn=red"},
        {"two: after the banner is dismissed the next shooter aims as ever",
         Mode::Two, "shoot; land; wait 1.3; tap 10,10; shoot", "arrows=red:106,blue:106 turn=red"},
        // Against the computer.
        {"computer: a drag in the delay after the person's shot neither aims nor fires",
         Mode::Computer, "shoot; land; wait 0.3; down 200,150; move 250,200; expect marks=none; wait 0.15; "
                         "up 250,200; expect arrows=red:106 computer=idle turn=blue; wait 0.8; expect computer=moving",
         "arrows=red:106 marks=none computer=moving turn=blue"},
        {"computer: its one move shoots in its own name at its own power",
         Mode::Computer, "shoot; land; wait 0.3; flick; wait 0.5; flick; wait 2.0; expect computer=idle",
         "arrows=red:106,blue:420 turn=red"},
        {"computer: a drag begun in its flight and lifted in the delay fires nothing",
         Mode::Computer, "shoot; land; wait 2.8; expect arrows=red:106,blue:420; wait 0.05; down 300,150; land; "
                         "wait 0.3; move 250,200; up 250,200",
         "arrows=red:106,blue:420 marks=none turn=red"},
        {"computer: in the delay after its shot the person aims and shoots again",
         Mode::Computer, "shoot; land; wait 2.8; land; wait 0.3; shoot", "arrows=red:106,blue:420,red:106 turn=blue"},
        {"computer: a shot in the delay after its shot is answered once, when it has ended",
         Mode::Computer, "shoot; land; wait 2.8; land; wait 0.3; shoot; land; wait 0.3; expect computer=idle; "
                         "wait 0.9; expect computer=moving; wait 1.6",
         "arrows=red:106,blue:420,red:106,blue:420 computer=idle turn=red"},
        {"computer: the end of its own shot, coming after the person's quick answer has landed, starts nothing",
         Mode::Computer, "shoot; land; wait 2.8; land; wait 0.3; down 300,150; move 300,135; wait 0.15; up 300,135; "
                         "expect arrows=red:106,blue:420,red:23; land; wait 0.95; expect computer=idle; wait 0.3",
         "computer=moving"},
        {"computer: the overlay opens in the delay and its home button leaves at once",
         Mode::Computer, "shoot; land; wait 0.3; button; expect overlay=up; home", "screen=home"},
        {"computer: the overlay's close still closes in the delay",
         Mode::Computer, "shoot; land; wait 0.3; button; wait 0.5; close; wait 0.41", "overlay=down arrows=red:106"},
    };
    for (const auto& row : rows) run(row);
}

// A fast stream of downward flicks, the whole time: the person shoots whenever it is the person's turn and
// nothing blocks the touch, and never in the computer's stead. The shots alternate, one arrow at a time, and
// every one of the computer's leaves in its own colour at its own power.
TEST_F(MatchTouchTest, FlicksThroughEveryDelayAgainstTheComputer) {
    startMatch(Mode::Computer);
    advance(0.2);
    for (int i = 0; i < 600 && !match->isGameOver(); ++i) {
        down({300, 150});
        move({280, 200});
        up({280, 200});
        passTime(0.05);
        ASSERT_LE(KSArrow::flyCount(), 1) << i;
        ASSERT_LE(match->targetAnimation_, 1.0000001f) << i << ": one computer move at a time";
    }
    std::vector<std::shared_ptr<KSArrow>> arrows;
    for (const auto& v : match->arrows_->subviews())
        if (auto arrow = std::dynamic_pointer_cast<KSArrow>(v)) arrows.push_back(arrow);
    ASSERT_GE(arrows.size(), 6u) << "the turns went round";
    for (size_t k = 0; k < arrows.size(); ++k) {
        EXPECT_EQ(arrows[k]->color(), k % 2 == 0 ? "red" : "blue") << k;
        if (k % 2 == 1) {
            EXPECT_NEAR(arrows[k]->power(), 420, 1e-3) << k;
        } else {
            EXPECT_NEAR(arrows[k]->power(), 1.5f * std::hypot(20.f, 50.f), 1e-3) << k;
        }
    }
}

// The options overlay: every pending close goes with a reopening, the ticks show the bow of the figure whose
// turn it is, a turn banner waits for the overlay to go, and a touch taken away ends what it began.
TEST_F(MatchTouchTest, TheOverlayAndTouchesTakenAway) {
    const Row rows[] = {
        {"reopening cancels every close still pending",
         Mode::Two, "button; wait 0.5; button; wait 0.1; button; wait 0.1; button; wait 0.21; expect overlay=down; "
                    "button; wait 0.5",
         "overlay=up"},
        {"the ticks show the current figure's bow",
         Mode::Two, "button; wait 0.5; crossbowbox; expect tick=crossbow holds=crossbow; close; wait 0.5; shoot; "
                    "land; wait 1.3; tap 10,10; button; wait 0.5",
         "turn=blue tick=bow holds=bow"},
        {"a tap on the crossbow box gives the next figure the crossbow",
         Mode::Two, "button; wait 0.5; crossbowbox; close; wait 0.5; shoot; land; wait 1.3; tap 10,10; button; "
                    "wait 0.5; crossbowbox",
         "turn=blue tick=crossbow holds=crossbow"},
        {"a banner due under the overlay waits: the first Close closes, then the banner is seen and dismissed",
         Mode::Two, "shoot; land; wait 0.3; button; wait 1.0; expect banner=none overlay=up; close; "
                    "expect banner=none; wait 0.41; expect overlay=down banner=popupplayer2.png; tap 100,100",
         "banner=none overlay=down marks=none arrows=red:106 turn=blue"},
        {"against the computer the move waits for the overlay to go",
         Mode::Computer, "shoot; land; wait 0.3; button; wait 1.5; expect computer=idle overlay=up; close; "
                         "wait 0.41; expect computer=moving; wait 1.6",
         "arrows=red:106,blue:420 computer=idle overlay=down"},
        {"a knob drag taken away lets go of the knob",
         Mode::Two, "button; wait 0.5; knob; slide -100; expect knob=311 volume=70; cancel; down 200,200; "
                    "slide -100; up 100,200",
         "knob=311 volume=70 overlay=up"},
        {"an aim taken away leaves the figure at rest with nothing fired",
         Mode::Two, "down 300,150; move 250,200; wait 0.15; expect red=106/frame6; move 230,220; cancel; wait 0.3",
         "arrows=none marks=none red=0/frame1 turn=red"},
        {"a touch taken away before it moved leaves the figure as it stood",
         Mode::Two, "down 300,150; cancel; wait 0.3", "arrows=none marks=none red=0/frame0"},
        {"after an aim taken away the same figure aims and shoots again",
         Mode::Two, "down 300,150; move 250,200; cancel; shoot", "arrows=red:106 turn=blue"},
    };
    for (const auto& row : rows) run(row);
}

// The figure's pose follows the drag a tenth of a second behind, but the release hands it the drag's final aim
// before the arrow leaves: a quick release looses exactly what the readouts showed, the same arrow as the drag
// held until the figure had caught up.
TEST_F(MatchTouchTest, WhatTheReadoutsShowIsWhatFlies) {
    struct Move {
        Point to;
        double then;  // seconds before the next move or the release
    };
    struct Row {
        const char* name;
        const char* bow;
        std::vector<Move> moves;
        Point release;
    } rows[] = {
        {"a flick, released with its one move", "bow", {{{150, 250}, 0}}, {150, 250}},
        {"released 0.05 s after the last move", "bow", {{{180, 220}, 0.05}, {{150, 250}, 0.05}}, {150, 250}},
        {"many quick moves, released at once", "bow",
         {{{190, 210}, 0.01}, {{170, 230}, 0.01}, {{140, 260}, 0.01}, {{120, 300}, 0}}, {120, 300}},
        {"a held aim, then one last quick move", "bow", {{{230, 260}, 0.15}, {{150, 250}, 0}}, {150, 250}},
        {"longer than the longest drag", "bow", {{{500, 600}, 0}}, {500, 600}},
        {"a crossbow flick", "crossbow", {{{150, 250}, 0}}, {150, 250}},
        {"lifted away from the last move", "bow", {{{150, 250}, 0}}, {210.01f, 200}},
        {"lifted without a move", "bow", {}, {150, 250}},
    };
    const Point start{200, 200};
    for (const auto& row : rows) {
        // The reference: the drag's last readout held until the figure has taken it, then released there.
        const Point shown = row.moves.empty() ? row.release : row.moves.back().to;
        startMatch(Mode::Practice);
        advance(0.2);
        figure(0)->setBowType(row.bow);
        down(start);
        move(shown);
        advance(0.15);
        up(shown);
        ASSERT_EQ(KSArrow::arrowsInFlight().size(), 1u) << row.name;
        const float heldPower = KSArrow::arrowsInFlight()[0]->power();
        const float heldAngle = KSArrow::arrowsInFlight()[0]->angle();
        flyOut();
        KSArrow::resetForTests();

        startMatch(Mode::Practice);
        advance(0.2);
        figure(0)->setBowType(row.bow);
        down(start);
        for (const auto& m : row.moves) {
            move(m.to);
            advance(m.then);
        }
        const std::string powerText = match->powerLabel_->text();
        const std::string angleText = match->angleLabel_->text();
        up(row.release);
        ASSERT_EQ(KSArrow::arrowsInFlight().size(), 1u) << row.name;
        const auto arrow = KSArrow::arrowsInFlight()[0];
        EXPECT_EQ(arrow->power(), heldPower) << row.name;
        EXPECT_EQ(arrow->angle(), heldAngle) << row.name;
        if (!row.moves.empty()) {
            // The readouts name the same shot: the power before the figure's 1.5, the angle counted the other way
            // round from the left.
            EXPECT_EQ(powerText, std::to_string(static_cast<int>(arrow->power() / 1.5f))) << row.name;
            const double degrees = std::stod(angleText);
            const double fromReadout = std::fmod(2 * std::numbers::pi - degrees * std::numbers::pi / 180 + 4 * std::numbers::pi,
                                                 2 * std::numbers::pi);
            EXPECT_NEAR(fromReadout, arrow->angle(), 1e-3) << row.name << ": " << angleText;
        }
        flyOut();
        KSArrow::resetForTests();
    }
}
