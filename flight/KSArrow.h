#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flight/KSMatchLink.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/View.h"

// One arrow: aimed once, loosed from the bow, moved in fixed steps by one shared timer, tested against the
// ground line and the match's targets, and left where it comes to rest.
class KSArrow : public platform::View {
public:
    // The arrows report the end of a shot this long after the last of them has come to rest.
    static constexpr double kSettlingDelay = 1.2;

    static std::shared_ptr<KSArrow> create(platform::Rect frame, std::string color);
    explicit KSArrow(platform::Rect frame);
    ~KSArrow() override;

    void setPower(float power, float angle);  // aims: velocity, position (0, 0), heading
    void flyFrominitialPosition(platform::Point p);
    // An arrow at rest never moves again: once its last turn has glided to its end, a window keeps it drawn
    // with the rest of the still field instead of drawing it every frame.
    void settle();
    void updatePosition(platform::Timer& timer);

    // Class-level: the shared flight tick and the arrows in flight.
    static void updatePositions(platform::Timer& timer);
    static float flyCount();  // arrows in flight (arrows of a discarded match no longer count)
    static std::vector<std::shared_ptr<KSArrow>> arrowsInFlight();
    // Forget every arrow in flight and the flight timer, so that a test starts clean.
    static void resetForTests();
    // Whether the shared flight timer has been started.
    static bool isRunning();

    const std::string& color() const { return color_; }
    float angle() const { return angle_; }
    float power() const { return power_; }
    platform::Point velocity() const { return velocity_; }
    platform::Point position() const { return position_; }
    platform::Point trackedPoint() const;  // initialPosition + position
    bool isFlying() const { return flying_; }
    int flyId() const { return flyId_; }
    int counter() const { return counter_; }

    // The ground line of the world: an arrow whose point reaches it stays there.
    static constexpr double kGroundY = 260;
    // The flight's own rules, shared with whoever works out a shot in advance (the computer's aim): whether an
    // arrow loosed from `origin` has reached the ground after moving by `position`, and one step of flight.
    static bool onTheGround(platform::Point origin, platform::Point position);
    static void step(platform::Point& position, platform::Point& velocity);
    // The velocity an aim looses an arrow with (none for an aim that is not finite: it drops where it is loosed).
    static platform::Point launchVelocity(float power, float angle);

    // Heading of a velocity: atan(vy / vx), plus π when vx < 0; 0 for a zero velocity.
    static float heading(platform::Point velocity);

    // The match the arrow was loosed in.
    const KSMatchLink& match() const { return match_; }

private:
    void leaveFlight();
    void reportRestIfLast();

    float power_ = 0;
    float angle_ = 0;
    platform::Point initialPosition_;
    platform::Point velocity_;
    platform::Point position_;
    std::string color_;
    int flyId_ = 0;
    int counter_ = 0;
    bool flying_ = false;
    // The match the arrow was loosed in; its targets, its camera and the end-of-shot report are that match's
    // only, so an arrow of a discarded match never touches the next one.
    KSMatchLink match_;
};
