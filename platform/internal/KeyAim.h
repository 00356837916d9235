#pragma once

#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Keys.h"
#include "platform/internal/KeyInput.h"
#include "platform/internal/PointerInput.h"

namespace platform {

// The keyboard's drag: a touch that the aiming keys hold down at a start point, whose offset from it is the
// aim, turned and lengthened by the keys, as a finger would draw the bow string. The touches it returns go
// through the window's touch path like the mouse's, so the match's rules apply to them unchanged.
class KeyAim {
public:
    static constexpr float kTurn = 2, kFineTurn = 0.5f;   // degrees a press
    static constexpr float kPull = 10, kFinePull = 1;     // points of drag a press
    static constexpr float kMaxPower = 300;               // the longest drag the match reads

    bool isHeld() const { return held_; }
    float degrees() const { return degrees_; }
    float power() const { return power_; }
    // The point the touch is at now: the start less the aim, since the string is drawn away from the shot.
    Point point() const;

    // Turns or pulls the aim. When no drag is held it starts one from `start` (nothing when nullopt), going
    // down at its start point before the first move.
    std::vector<TouchAction> step(const KeyStep& step, const std::optional<KeyAimStart>& start);
    // Sets the aim outright (a controller's stick): degrees and the drag's length. When no drag is held it starts
    // one from `start` (nothing when nullopt), going down at its start point first.
    std::vector<TouchAction> aimAt(float degrees, float power, const std::optional<KeyAimStart>& start);
    // Space with no drag held: the whole drag at once, down at the start, a move to the aim it starts from and up
    // there, so that the shot is loosed as a finger's quick drag would loose it. Nothing when a drag is held.
    std::vector<TouchAction> looseFrom(const KeyAimStart& start) const;
    // Lets the string go where it is (a drag long enough shoots). Nullopt when none is held.
    std::optional<TouchAction> release();
    // Lets the string go back to where it went down, so that the drag ends without a shot.
    std::optional<TouchAction> withdraw();
    // Forgets the drag, whose touch was cancelled.
    void drop() { held_ = false; }

private:
    bool held_ = false;
    Point start_;
    float degrees_ = 0;
    float power_ = 0;
};

}  // namespace platform
