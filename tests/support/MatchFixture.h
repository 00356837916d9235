#pragma once

// A fresh match in the clean world, inside the application's root view as the home screen puts it, with helpers
// to touch it and to let time pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"
#include "shell/KestrinAppDelegate.h"
#include "tests/support/WorldTest.h"

using Mode = KSMatchMode;

class MatchFixture : public WorldTest {
protected:
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::View> root;
    std::shared_ptr<KSHomeScreen> home;
    std::shared_ptr<KSGameView> match;

    void SetUp() override {
        WorldTest::SetUp();
        platform::seedRandom(12345);
        window = platform::Window::create();
        root = platform::View::create(platform::Rect(0, 0, 480, 320));
        window->addSubview(root);
        KestrinAppDelegate::shared().setRootView(root);
        home = KSHomeScreen::create(platform::Rect(0, 0, 480, 320));
    }

    void TearDown() override {
        match.reset();
        home.reset();
        root.reset();
        window.reset();
        WorldTest::TearDown();
    }

    // Builds a match the way the home screen does at the end of its fade.
    std::shared_ptr<KSGameView> startMatch(Mode mode) {
        match = KSHomeScreen::startMode(mode);
        return match;
    }

    // The match leaves the screen and nothing here keeps it: the way back to the home screen.
    std::weak_ptr<KSGameView> discardMatch() {
        std::weak_ptr<KSGameView> old = match;
        match->removeFromSuperview();
        match.reset();
        return old;
    }

    static platform::TouchSet touchAt(platform::Point p, platform::Point previous) {
        return platform::TouchSet{{platform::Touch(p, previous)}};
    }
    static platform::TouchSet touchAt(platform::Point p) { return touchAt(p, p); }

    void down(platform::Point p) { window->sendTouchBegan(p); }
    void move(platform::Point p) { window->sendTouchMoved(p); }
    void up(platform::Point p) { window->sendTouchEnded(p); }

    void advance(double seconds) { platform::RunLoop::main().advanceBy(seconds); }
    // A repeating timer that falls behind fires once and skips what it missed; to see every tick of the arrows
    // and of the computer's steps, time passes in arrow ticks.
    void passTime(double seconds) {
        const double end = platform::RunLoop::main().now() + seconds;
        while (platform::RunLoop::main().now() + 0.0125 < end) advance(0.0125);
        platform::RunLoop::main().advanceTo(end);
    }

    // A drag from one point to another, held long enough for the figure to take the aim, then released.
    void shoot(platform::Point from, platform::Point to) {
        down(from);
        move(to);
        advance(0.15);
        up(to);
    }

    // Lets the arrows in flight come to rest (bounded, so a fault cannot hang the test).
    void flyOut() {
        for (int i = 0; i < 4000 && KSArrow::flyCount() != 0; ++i) advance(0.0125);
    }

    static std::shared_ptr<KSPlayer> figure(int id) {
        for (const auto& p : KSPlayer::players())
            if (p->playerId() == id) return p;
        return nullptr;
    }

    // Where the camera puts the world when it has panned to a figure.
    static float panOriginFor(const KSPlayer& p) {
        const platform::Rect f = p.frame();
        return static_cast<float>(-(f.x() + f.width() * 0.5 - 240));
    }

    bool logged(const std::string& prefix) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    // The name of the picture an image view shows, without its folder.
    static std::string pictureOf(const platform::View::Ptr& v) {
        auto image = std::dynamic_pointer_cast<platform::ImageView>(v);
        if (!image || !image->image()) return "";
        const std::string& path = image->image()->path();
        return path.substr(path.find_last_of('/') + 1);
    }
};
