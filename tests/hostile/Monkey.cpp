#include "tests/hostile/Monkey.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "player/KSPlayer.h"
#include "platform/internal/Controls.h"
#include "shell/KSHomeScreen.h"
#include "shell/KeyTargets.h"
#include "shell/KestrinAppDelegate.h"
#include "tests/support/TestWorld.h"

using platform::Point;

namespace monkey {

namespace {

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::string text(Point p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g,%g", p.x, p.y);
    return buf;
}

// Every control of every screen, where a finger would touch it: the menu's four buttons, the level picker's
// four boards and its Back, the about screen's close button, the match's options button, and the overlay's
// tick, slider, bow and crossbow boxes, five swatches, home and close.
const Point kControls[] = {
    {240, 128}, {240, 178}, {240, 227}, {240, 276},                          // menu
    {240, 126}, {240, 174}, {240, 222}, {240, 270}, {47, 21},                // levels: four boards, back
    {450, 20},                                                                 // about: close
    {455, 20},                                                                 // match: options
    {53, 70},   {423, 70},  {250, 70},  {100, 70},                             // overlay: tick, knob, track
    {197, 137}, {325, 137},                                                    // bow, crossbow
    {75, 249},  {158, 249}, {241, 249}, {322, 249}, {404, 249},                // swatches
    {40, 285},  {440, 285},                                                    // home, close
};

// The keys the game reads, and a few it does not.
const SDL_Scancode kKeys[] = {
    SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,   SDL_SCANCODE_W,
    SDL_SCANCODE_A,    SDL_SCANCODE_S,     SDL_SCANCODE_D,      SDL_SCANCODE_SPACE,  SDL_SCANCODE_RETURN,
    SDL_SCANCODE_ESCAPE, SDL_SCANCODE_TAB, SDL_SCANCODE_F1,     SDL_SCANCODE_M,      SDL_SCANCODE_LSHIFT,
    SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_Q,    SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_Z,
};

class Player {
public:
    Player(unsigned long long seed, long events, bool computerCheckFails, bool devices)
        : seed_(seed), events_(events), computerCheckFails_(computerCheckFails), devices_(devices), rng_(seed) {}

    Run run() {
        auto& loop = platform::RunLoop::main();
        // The game's own pictures stay decoded from one seed to the next, as they do from one match to the next.
        testworld::reset(testworld::Pictures::KeepTheGamesOwn);
        platform::seedRandom(static_cast<unsigned>(seed_ % 2147483647ULL));
        platform::setLogSink([](const std::string&) {});
        window_ = KestrinAppDelegate::shared().launch();
        std::unique_ptr<platform::Controls> controls;
        if (devices_) {
            hooks_.keys = kestrinKeyTargets();
            hooks_.toggleSound = toggleGameSound;
            platform::Controls::Sink sink = platform::Controls::windowSink(*window_);
            controls = std::make_unique<platform::Controls>(hooks_, sink, nullptr);
            controls_ = controls.get();
        }
        Run result;
        for (long i = 0; i < events_; ++i) {
            std::string what = step();
            result.events = i + 1;
            if (auto problem = check(result)) {
                result.failure = Failure{seed_, i, what, *problem};
                break;
            }
            if (doubleMove_) {
                ++result.doubleMoves;
                doubleMove_ = false;
                if (computerCheckFails_) {
                    result.failure = Failure{seed_, i, what, "the computer made two moves at once"};
                    break;
                }
            }
        }
        result.seconds = loop.now();
        result.quits = quits_;
        controls.reset();
        controls_ = nullptr;
        window_.reset();
        testworld::reset(testworld::Pictures::KeepTheGamesOwn);
        return result;
    }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    Point anywhere() {
        // Mostly on the screen, sometimes just off it, where a finger dragged past the edge would be.
        if (pick(5) == 0) return {static_cast<float>(uniform(-100, 580)), static_cast<float>(uniform(-100, 420))};
        return {static_cast<float>(uniform(0, 480)), static_cast<float>(uniform(0, 320))};
    }
    Point control() {
        Point p = kControls[pick(std::size(kControls))];
        return {p.x + static_cast<float>(uniform(-4, 4)), p.y + static_cast<float>(uniform(-4, 4))};
    }
    Point somewhere() { return pick(2) ? control() : anywhere(); }

    // One touch of any kind; returns what it was.
    std::string touch() {
        const Point p = somewhere();
        switch (pick(7)) {
            case 0: window_->sendTouchBegan(p); return "began " + text(p);
            case 1:
            case 2: window_->sendTouchMoved(p); return "moved " + text(p);
            case 3: window_->sendTouchEnded(p); return "ended " + text(p);
            case 4:
                // An end with no beginning: whatever was down ends, and then another end comes.
                window_->sendTouchEnded(p);
                window_->sendTouchEnded(p);
                return "ended twice " + text(p);
            case 5: window_->sendTouchCancelled(); return "cancelled";
            default:
                window_->sendTouchBegan(p);
                window_->sendTouchEnded(p);
                return "tap " + text(p);
        }
    }

    // A drag that aims and shoots, as a player would.
    std::string shot() {
        const Point from{static_cast<float>(uniform(150, 400)), static_cast<float>(uniform(100, 250))};
        const Point to{from.x - static_cast<float>(uniform(10, 200)), from.y + static_cast<float>(uniform(-50, 120))};
        window_->sendTouchBegan(from);
        for (int i = 1; i <= 3; ++i) {
            const float f = static_cast<float>(i) / 3;
            window_->sendTouchMoved({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
            advance(0.03);
        }
        window_->sendTouchEnded(to);
        return "shot " + text(from) + " to " + text(to);
    }

    // A key going down or up, now and then with a modifier held from before.
    std::string key() {
        platform::KeyPress press;
        press.scancode = kKeys[pick(std::size(kKeys))];
        const unsigned mods = pick(8);
        press.modifiers = mods == 0 ? KMOD_LSHIFT : mods == 1 ? KMOD_LCTRL : mods == 2 ? KMOD_LALT : KMOD_NONE;
        press.repeat = pick(6) == 0;
        press.down = pick(3) != 0;
        controls_->key(press, press.down, platform::RunLoop::main().now());
        return std::string("key ") + SDL_GetScancodeName(press.scancode) + (press.down ? " down" : " up") +
               " mods " + std::to_string(press.modifiers);
    }

    // A controller plugged in or pulled out, or one of its buttons or axes anywhere in their range; pad 3 is
    // never added, so its events add it.
    std::string pad() {
        platform::PadEvent e;
        e.pad = static_cast<int>(pick(4));
        const double t = platform::RunLoop::main().now();
        const unsigned kind = pick(20);
        if (kind == 0) {
            e.kind = platform::PadEvent::Kind::Add;
            e.layout = static_cast<platform::PadLayout>(pick(3));
        } else if (kind == 1) {
            e.kind = platform::PadEvent::Kind::Remove;
        } else if (kind < 11) {
            e.kind = platform::PadEvent::Kind::Button;
            e.control = static_cast<int>(pick(SDL_CONTROLLER_BUTTON_MAX + 1)) - 1;
            e.down = pick(2) != 0;
        } else {
            e.kind = platform::PadEvent::Kind::Axis;
            e.control = static_cast<int>(pick(SDL_CONTROLLER_AXIS_MAX + 1)) - 1;
            const unsigned where = pick(4);
            e.value = where == 0 ? -32768 : where == 1 ? 32767 : where == 2 ? 0 : static_cast<int>(uniform(-32768, 32767));
        }
        controls_->pad(e, t);
        static const char* const kinds[] = {"add", "remove", "button", "axis"};
        return "pad " + std::to_string(e.pad) + " " + kinds[static_cast<int>(e.kind)] + " " +
               std::to_string(e.control) + " " + std::to_string(e.down) + " " + std::to_string(e.value);
    }

    // One event and the wait after it.
    std::string step() {
        std::string what;
        const unsigned kind = pick(100);
        if (devices_ && pick(2) == 0) {
            what = pick(2) ? key() : pad();
            // The quit board only asks the driver to end the run; the monkey plays on.
            if (platform::quitRequested()) {
                ++quits_;
                platform::clearQuitRequest();
            }
        } else if (controls_ && controls_->holdsTouch() && kind < 80) {
            // The window leaves the mouse and the fingers alone while the keys or a pad hold the drag.
            what = "a touch, ignored while the controls hold the drag";
        } else if (kind < 40) what = touch();
        else if (kind < 60) {
            const Point p = control();
            window_->sendTouchBegan(p);
            window_->sendTouchEnded(p);
            what = "tap control " + text(p);
        } else if (kind < 70) what = shot();
        else if (kind < 80) {
            // A burst: several touches at one instant.
            const unsigned n = 2 + pick(5);
            what = "burst of " + std::to_string(n) + ":";
            for (unsigned i = 0; i < n; ++i) what += " " + touch();
        } else what = "wait";
        // Waits from nothing to three seconds, most of them short, so that fades, pans, flights and the
        // computer's swing are all caught in the middle.
        const unsigned w = pick(10);
        const double wait = w < 2 ? 0 : w < 6 ? uniform(0, 0.3) : w < 9 ? uniform(0.3, 1.5) : uniform(1.5, 3);
        advance(wait);
        char buf[48];
        std::snprintf(buf, sizeof buf, " then %.4f s (at %.4f s)", wait, platform::RunLoop::main().now());
        return what + buf;
    }

    // Time passes through every deadline, as it does for the running game.
    void advance(double seconds) {
        auto& loop = platform::RunLoop::main();
        loop.runUntil(loop.now() + seconds);
    }

    std::shared_ptr<KSGameView> match(const platform::View& root) const {
        for (const auto& v : root.subviews())
            if (auto m = std::dynamic_pointer_cast<KSGameView>(v)) return m;
        return nullptr;
    }

    std::optional<std::string> check(Run& result) {
        // The keys' and the pads' drag is the window's touch.
        if (controls_ && controls_->holdsTouch() && !window_->isTracking())
            return "the controls hold a drag the window does not track";
        auto root = KestrinAppDelegate::shared().rootView();
        if (!root) return "there is no root view";
        if (root->subviews().size() != 1)
            return "the root view holds " + std::to_string(root->subviews().size()) + " screens";
        auto home = KSHomeScreen::sharedInstance();
        auto game = match(*root);
        if (root->subviews().front() != home && !game) return "the root view holds something that is no screen";
        if (!game) {
            result.reached[0] = true;
            if (home && home->aboutscreen_ && !home->aboutscreen_->isHidden()) result.reached[1] = true;
            lastMatch_.reset();
            if (KSArrow::flyCount() != 0) return "arrows fly with no match: flyCount " + std::to_string(KSArrow::flyCount());
            return std::nullopt;
        }
        const std::string mode = game->mode();
        result.reached[mode == "two" ? 2 : mode == "computer" ? 3 : 4] = true;
        if (game->isOptions()) result.reached[5] = true;

        // flyCount is the number of arrows flying in this match, and every arrow is somewhere. The arrows stay
        // on the field in the order they were loosed; against the computer, one loosed far from the left figure
        // is the computer's.
        int flying = 0, arrows = 0;
        bool lastWasComputers = false, computerTwice = false;
        for (const auto& v : game->arrows_->subviews()) {
            auto arrow = std::dynamic_pointer_cast<KSArrow>(v);
            if (!arrow) continue;
            ++arrows;
            if (arrow->isFlying()) ++flying;
            if (!finite(arrow->trackedPoint()) || !finite(arrow->velocity()))
                return "an arrow is at " + text(arrow->trackedPoint()) + " moving " + text(arrow->velocity());
            const bool computers = arrow->trackedPoint().x - arrow->position().x > 1000;
            if (computers && lastWasComputers) computerTwice = true;
            lastWasComputers = computers;
        }
        if (KSArrow::flyCount() != static_cast<float>(flying))
            return "flyCount is " + std::to_string(KSArrow::flyCount()) + " but " + std::to_string(flying) +
                   " arrows fly";
        if (!finite(game->gameView_->frame().origin)) return "the camera is at " + text(game->gameView_->frame().origin);

        // Each health bar is 1.82 points a point of health, and never less than nothing.
        for (const auto& figure : KSPlayer::players()) {
            const auto& bar = figure->playerId() == 0 ? game->redHealthBar_ : game->blueHealthBar_;
            const double expected = std::fmax(0.0, 1.82 * figure->health());
            if (std::fabs(bar->frame().width() - expected) > 1e-3)
                return "player " + std::to_string(figure->playerId()) + "'s bar is " +
                       std::to_string(bar->frame().width()) + " wide for health " + std::to_string(figure->health());
        }

        // The computer makes one move at a time: never two arrows in flight, and never two of its arrows without
        // one of the person's between them.
        if (game->isAgainstComp() && (flying > 1 || computerTwice)) doubleMove_ = true;
        if (game.get() != lastMatch_.lock().get()) {
            lastArrows_ = 0;
            ++result.matches;
        }
        if (arrows > lastArrows_) result.arrows += arrows - lastArrows_;
        lastMatch_ = game;
        lastArrows_ = arrows;
        return std::nullopt;
    }

    unsigned long long seed_;
    long events_;
    bool computerCheckFails_;
    bool devices_;
    std::mt19937_64 rng_;
    platform::GameHooks hooks_;
    platform::Controls* controls_ = nullptr;
    long quits_ = 0;
    std::shared_ptr<platform::Window> window_;
    std::weak_ptr<KSGameView> lastMatch_;
    int lastArrows_ = 0;
    bool doubleMove_ = false;
};

}  // namespace

Run play(unsigned long long seed, long events, bool computerCheckFails, bool devices) {
    return Player(seed, events, computerCheckFails, devices).run();
}

std::string describe(const Failure& f) {
    return "seed " + std::to_string(f.seed) + ", event " + std::to_string(f.event) + " (" + f.eventText +
           "): " + f.check;
}

}  // namespace monkey
