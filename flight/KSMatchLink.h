#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "flight/KSHitTarget.h"
#include "platform/Geometry.h"

// What a figure or an arrow asks of the match it plays in: the things an arrow can strike, the camera, the end
// of a shot and the health bars. The match registers its own link when it loads (a test registers a small
// stand-in the same way); every call goes through a weak reference, so a link may outlive its match: the calls
// then do nothing and isAlive() says so.
struct KSMatchLink {
    // The match itself, held weakly.
    std::weak_ptr<const void> match;
    std::function<std::vector<std::weak_ptr<KSHitTarget>>()> targets;
    std::function<void(platform::Point)> followArrowAtLocation;
    std::function<void()> arrowHitTheGround;
    // The last arrow in flight has just come to rest (arrowHitTheGround follows after the settling delay).
    std::function<void()> shotAtRest;
    std::function<void(float health, int player)> setHealth;

    bool isAlive() const { return !match.expired(); }

    // The link of the match being played, or an empty link when none was registered or that match is gone.
    static KSMatchLink current();
    // The newest registration wins; an empty link forgets the match.
    static void setCurrent(KSMatchLink link);
};
