#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "flight/KSHitTarget.h"
#include "platform/Geometry.h"

// What a figure or an arrow asks of the match it plays in: the things an arrow can strike, the camera, the end
// of a shot and the health bars. In the game it is made from KSGameView::currentGame(); every call goes
// through a weak reference, so a link may outlive its match: the calls then do nothing and isAlive() says so.
// Tests put a small stand-in match in the real one's place.
struct KSMatchLink {
    // The match itself, held weakly; timers that belong to the match are targeted at it.
    std::weak_ptr<const void> match;
    std::function<std::vector<std::weak_ptr<KSHitTarget>>()> targets;
    std::function<void(platform::Point)> followArrowAtLocation;
    std::function<void()> arrowHitTheGround;
    std::function<void(float health, int player)> setHealth;

    bool isAlive() const { return !match.expired(); }

    // The running match, or a dead link when there is none.
    static KSMatchLink current();
    // Tests: make current() answer with a stand-in; an empty function brings the real match back.
    static void setCurrentForTests(std::function<KSMatchLink()> provider);
};
