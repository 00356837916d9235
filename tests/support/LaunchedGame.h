#pragma once

// A launched game in the clean world: the real start-up, a window that takes touches in screen points, and the
// virtual clock. Shared by the shell and overlay tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flight/KSArrow.h"
#include "flight/KSTarget.h"
#include "match/KSGameView.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"
#include "shell/KestrinAppDelegate.h"
#include "sound/KSSoundManager.h"
#include "tests/support/WorldTest.h"

namespace shelltest {

inline platform::TouchSet touchAt(platform::Point p, platform::Point previous) {
    platform::TouchSet set;
    set.touches.emplace_back(p, previous);
    return set;
}
inline platform::TouchSet touchAt(platform::Point p) { return touchAt(p, p); }

// The mode buttons as they sit on the menu artwork.
constexpr platform::Point kTwoPlayersButton{240, 128};
constexpr platform::Point kComputerButton{240, 178};
constexpr platform::Point kPracticeButton{240, 227};
constexpr platform::Point kAboutButton{240, 276};
// The level picker's boards, which Vs Computer fades into, and its way back.
constexpr platform::Point kClassicBoard{240, 126};
constexpr platform::Point kEasyBoard{240, 174};
constexpr platform::Point kHardBoard{240, 222};
constexpr platform::Point kMasterBoard{240, 270};
constexpr platform::Point kLevelsBackBoard{47, 21};

class LaunchedGame : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        platform::seedRandom(7);
        window = KestrinAppDelegate::shared().launch();
    }

    void TearDown() override {
        window.reset();
        WorldTest::TearDown();
    }

    std::shared_ptr<platform::View> root() const { return KestrinAppDelegate::shared().rootView(); }
    std::shared_ptr<KSHomeScreen> home() const { return KSHomeScreen::sharedInstance(); }

    // The match the root view shows, or null.
    std::shared_ptr<KSGameView> match() const {
        for (const auto& v : root()->subviews()) {
            if (auto m = std::dynamic_pointer_cast<KSGameView>(v)) return m;
        }
        return nullptr;
    }

    bool homeShows() const { return home()->superview() == root().get(); }

    // Time passes through every deadline, as it does for the running game: a repeating timer that is left
    // behind by one long jump would fire only once.
    void advance(double seconds) {
        auto& loop = platform::RunLoop::main();
        loop.runUntil(loop.now() + seconds);
    }

    void tap(platform::Point p) {
        window->sendTouchBegan(p);
        window->sendTouchEnded(p);
    }

    // A drag from `from` to `to` in a few moves, as a finger would make it.
    void drag(platform::Point from, platform::Point to, int steps = 5) {
        window->sendTouchBegan(from);
        for (int i = 1; i <= steps; ++i) {
            float f = static_cast<float>(i) / steps;
            window->sendTouchMoved({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
            advance(0.02);
        }
        window->sendTouchEnded(to);
    }

    // Taps a mode button and lets the fade run out; Vs Computer's level picker is answered with Classic.
    std::shared_ptr<KSGameView> startMode(platform::Point button) {
        tap(button);
        advance(0.5);
        if (home()->levelPicker()) return startComputer(kClassicBoard);
        return match();
    }

    // Picks a level on the picker that shows and lets its fade run out.
    std::shared_ptr<KSGameView> startComputer(platform::Point levelBoard) {
        tap(levelBoard);
        advance(0.5);
        return match();
    }

    // Advances until no arrow flies, at most `limit` seconds.
    void waitForArrowsToRest(double limit = 30) {
        for (double t = 0; t < limit && KSArrow::flyCount() != 0; t += 0.0125) advance(0.0125);
    }

    bool logged(const std::string& line) const {
        for (const auto& l : log) {
            if (l == line) return true;
        }
        return false;
    }

    std::shared_ptr<platform::Window> window;
};

}  // namespace shelltest
