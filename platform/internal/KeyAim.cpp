/*
 * Keeps one virtual drag as a start point, an angle and a length, and turns each change into touch
 * actions. When no drag is held, step and aimAt begin one at the start point, then add a move to
 * the spot that point() works out. release and withdraw both end it and differ only in where the
 * touch goes up. A start passed in while a drag is held is ignored.
 */
#include "platform/internal/KeyAim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

// Angles run anticlockwise from the right: with a start of (100, 200), 90 degrees and a power of
// 50 give (100, 250), straight below it.
Point KeyAim::point() const {
    const double r = degrees_ * std::numbers::pi / 180.0;
    // Screen y grows downwards: a shot upwards is drawn by pulling the string down.
    return Point(static_cast<float>(start_.x - power_ * std::cos(r)),
                 static_cast<float>(start_.y + power_ * std::sin(r)));
}

std::vector<TouchAction> KeyAim::step(const KeyStep& step, const std::optional<KeyAimStart>& start) {
    std::vector<TouchAction> touches;
    if (!held_) {
        if (!start) return touches;
        held_ = true;
        start_ = start->start;
        degrees_ = start->degrees;
        power_ = std::clamp(start->power, 0.f, kMaxPower);
        touches.push_back({TouchAction::Kind::Began, start_});
    }
    const float turn = step.fine ? kFineTurn : kTurn;
    const float pull = step.fine ? kFinePull : kPull;
    switch (step.command) {
        case KeyCommand::TurnLeft: degrees_ += turn; break;
        case KeyCommand::TurnRight: degrees_ -= turn; break;
        case KeyCommand::PowerUp: power_ = std::min(kMaxPower, power_ + pull); break;
        case KeyCommand::PowerDown: power_ = std::max(0.f, power_ - pull); break;
        default: break;
    }
    // fmod keeps the sign, so turning right by 2 from 0 gives -2, which the next line brings to
    // 358.
    degrees_ = std::fmod(degrees_, 360.f);
    if (degrees_ < 0) degrees_ += 360;
    touches.push_back({TouchAction::Kind::Moved, point()});
    return touches;
}

std::vector<TouchAction> KeyAim::aimAt(float degrees, float power, const std::optional<KeyAimStart>& start) {
    std::vector<TouchAction> touches;
    if (!held_) {
        if (!start) return touches;
        held_ = true;
        start_ = start->start;
        touches.push_back({TouchAction::Kind::Began, start_});
    }
    degrees_ = std::fmod(degrees, 360.f);
    if (degrees_ < 0) degrees_ += 360;
    power_ = std::clamp(power, 0.f, kMaxPower);
    touches.push_back({TouchAction::Kind::Moved, point()});
    return touches;
}

std::vector<TouchAction> KeyAim::looseFrom(const KeyAimStart& start) const {
    if (held_) return {};
    KeyAim drag;
    // The empty step carries no command, so nothing turns or pulls. It leaves drag held, so
    // release() below has a value.
    std::vector<TouchAction> touches = drag.step({}, start);
    touches.push_back(*drag.release());
    return touches;
}

std::optional<TouchAction> KeyAim::release() {
    if (!held_) return std::nullopt;
    held_ = false;
    return TouchAction{TouchAction::Kind::Ended, point()};
}

std::optional<TouchAction> KeyAim::withdraw() {
    if (!held_) return std::nullopt;
    held_ = false;
    return TouchAction{TouchAction::Kind::Ended, start_};
}

}  // namespace platform
