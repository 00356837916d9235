#include "flight/KSArrow.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/Log.h"
#include "player/KSPlayer.h"
#include "sound/KSSoundManager.h"

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::Timer;
using platform::View;

namespace {

// Gravity per step, and the flight time one step covers.
constexpr double kGravity = 2.8248500000000005;
constexpr double kStep = 0.05;
constexpr double kTickInterval = 0.0125;
constexpr double kSettleAfter = 0.25;

struct Flight {
    // The arrows in flight, in launch order. The match's arrows layer owns them; this list only names them.
    std::vector<std::weak_ptr<KSArrow>> arrows;
    std::shared_ptr<Timer> timer;
    bool running = false;
    // When the ticks began: they stay on that 80-per-second grid when they stop and start again.
    std::optional<double> phase;
};

Flight& flight() {
    static Flight f;
    return f;
}

// Arrows that are gone, or whose match is gone, are no longer in flight.
void prune() {
    auto& list = flight().arrows;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::weak_ptr<KSArrow>& w) {
                                  auto a = w.lock();
                                  return !a || !a->match().isAlive();
                              }),
               list.end());
}

}  // namespace

KSArrow::KSArrow(Rect frame) : View(frame) {}
KSArrow::~KSArrow() = default;

std::shared_ptr<KSArrow> KSArrow::create(Rect frame, std::string color) {
    auto arrow = std::make_shared<KSArrow>(frame);
    arrow->color_ = std::move(color);
    arrow->addSubview(platform::ImageView::create(platform::format("colors/%@/arrow.png", arrow->color_)));
    arrow->setBackgroundColor(platform::Color::clear());
    return arrow;
}

float KSArrow::heading(Point v) {
    // A shot with no speed has no direction; it simply lies level.
    if (v.x == 0 && v.y == 0) return 0;
    float slope = v.y / v.x;
    double h = std::atan(static_cast<double>(slope));
    if (v.x < 0) h += std::numbers::pi;
    return static_cast<float>(h);
}

void KSArrow::setPower(float power, float angle) {
    // An aim that is not finite gives no speed: the arrow drops where it is loosed, a miss.
    if (!std::isfinite(power) || !std::isfinite(angle)) power = angle = 0;
    power_ = power;
    angle_ = angle;
    velocity_ = launchVelocity(power, angle);
    position_ = {0, 0};
    setTransform(AffineTransform::identity().rotated(heading(velocity_)));
}

void KSArrow::flyFrominitialPosition(Point p) {
    match_ = KSMatchLink::current();
    if (auto shooter = KSPlayer::currentPlayer()) {
        shooter->setArrowVisible(false);
        shooter->releaseBow();
    }
    prune();
    flight().arrows.push_back(std::static_pointer_cast<KSArrow>(shared_from_this()));
    // One timer serves every arrow of every match. It stops when the last arrow comes down, so that an idle
    // game does not wake 80 times a second, and starts again with the next shot on the grid of the first.
    Flight& f = flight();
    if (!f.running || !f.timer || !f.timer->isValid()) {
        const double now = platform::RunLoop::main().now();
        if (!f.phase) {
            f.phase = now;
            f.timer = Timer::scheduledForClass(kTickInterval, &KSArrow::updatePositions, {}, true);
        } else {
            const double k = std::floor((now - *f.phase) / kTickInterval) + 1;
            double delay = *f.phase + k * kTickInterval - now;
            if (delay <= 1e-9) delay += kTickInterval;
            // The first tick at the next slot of the grid, then ticks every interval from there.
            f.timer = Timer::scheduledForClass(delay, [](Timer& first) {
                flight().timer = Timer::scheduledForClass(kTickInterval, &KSArrow::updatePositions, {}, true);
                updatePositions(first);
            });
        }
        f.running = true;
    }
    initialPosition_ = p;
    flying_ = true;
    flyId_ = static_cast<int>(flyCount());
}

void KSArrow::updatePositions(Timer& timer) {
    prune();
    auto& list = flight().arrows;
    // The count is read again before each visit: an arrow that comes to rest leaves the list at once.
    for (size_t i = 0; i < list.size(); ++i) {
        auto arrow = list[i].lock();
        if (arrow && arrow->match().isAlive()) arrow->updatePosition(timer);
    }
    prune();
    if (list.empty()) {
        Flight& f = flight();
        if (f.timer) f.timer->invalidate();
        f.timer.reset();
        f.running = false;
    }
}

float KSArrow::flyCount() {
    prune();
    return static_cast<float>(flight().arrows.size());
}

std::vector<std::shared_ptr<KSArrow>> KSArrow::arrowsInFlight() {
    prune();
    std::vector<std::shared_ptr<KSArrow>> live;
    for (const auto& w : flight().arrows)
        if (auto a = w.lock()) live.push_back(std::move(a));
    return live;
}

void KSArrow::resetForTests() {
    Flight& f = flight();
    if (f.timer) f.timer->invalidate();
    f.timer.reset();
    f.running = false;
    f.phase.reset();
    f.arrows.clear();
}

bool KSArrow::isRunning() { return flight().running; }

Point KSArrow::trackedPoint() const { return {initialPosition_.x + position_.x, initialPosition_.y + position_.y}; }

void KSArrow::settle() { setRasterized(true); }

void KSArrow::leaveFlight() {
    flying_ = false;
    // The turn along the path glides for a fifth of a second after the last step.
    schedule(kSettleAfter, &KSArrow::settle);
    auto& list = flight().arrows;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const std::weak_ptr<KSArrow>& w) {
                                  auto a = w.lock();
                                  return !a || a.get() == this;
                              }),
               list.end());
}

void KSArrow::reportRestIfLast() {
    if (flyCount() != 0 || !match_.isAlive()) return;
    // The next shooter may aim from now on, before the shot's end is reported: its bow frames are decoded ahead.
    if (auto next = KSPlayer::currentPlayer()) KSPlayer::offerBowFrames(next.get());
    // The match as the shot left it, before anything else can happen in it (no shot is loosed before this).
    if (match_.shotAtRest) match_.shotAtRest();
    // The end of the shot goes to the arrow's own match, and only while that match is there; the arrow lies in
    // that match's arrows layer, so its timer goes with the match.
    auto report = match_.arrowHitTheGround;
    schedule(KSArrow::kSettlingDelay, [report](Timer&) {
        if (report) report();
    });
}

Point KSArrow::launchVelocity(float power, float angle) {
    if (!std::isfinite(power) || !std::isfinite(angle)) return {0, 0};
    return {static_cast<float>(std::cos(static_cast<double>(angle)) * power),
            static_cast<float>(power * std::sin(static_cast<double>(angle)))};
}

bool KSArrow::onTheGround(Point origin, Point position) {
    return static_cast<double>(position.y) >= kGroundY - static_cast<double>(origin.y);
}

void KSArrow::step(Point& position, Point& velocity) {
    velocity.y = static_cast<float>(static_cast<double>(velocity.y) + kGravity);
    position.x = static_cast<float>(static_cast<double>(position.x) + static_cast<double>(velocity.x) * kStep);
    position.y = static_cast<float>(static_cast<double>(position.y) + static_cast<double>(velocity.y) * kStep);
}

void KSArrow::updatePosition(Timer&) {
    if (!flying_) return;
    ++counter_;

    // The tests look at the position the previous step reached, so the arrow is drawn at its first point on
    // or past the ground (or inside a target) and stays there; the ground wins when both hold.
    if (onTheGround(initialPosition_, position_)) {
        leaveFlight();
        platform::log("hit grass");
        KSSoundManager::playSoundWithId("Whoosh_Arrow_Feather.8");
        reportRestIfLast();
        return;
    }

    Point point = trackedPoint();
    // A point that is not finite never meets the ground: such an arrow comes to rest at once, as a miss.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(velocity_.x) ||
        !std::isfinite(velocity_.y)) {
        leaveFlight();
        platform::log("hit grass");
        reportRestIfLast();
        return;
    }
    std::vector<std::weak_ptr<KSHitTarget>> targets;
    if (match_.targets) targets = match_.targets();
    for (size_t i = 0; i < targets.size(); ++i) {
        auto target = targets[i].lock();
        if (!target) continue;
        if (platform::rectContainsPoint(target->hitRect(), point)) {
            platform::log("Hit Target");
            Rect r = target->hitRect();
            target->hitPoint({point.x - r.x(), point.y - r.y()});
            leaveFlight();
            reportRestIfLast();
            return;
        }
    }

    step(position_, velocity_);

    // The move shows at once; only the turn along the path glides.
    AffineTransform moved = transform();
    moved.tx = position_.x;
    moved.ty = position_.y;
    setTransform(moved);
    View::beginAnimations("arrow");
    setTransform(AffineTransform::identity().translated(position_.x, position_.y).rotated(heading(velocity_)));
    View::commitAnimations();

    // Only the newest arrow steers the camera.
    if (flyId_ == static_cast<int>(flyCount()) && match_.followArrowAtLocation)
        match_.followArrowAtLocation(trackedPoint());
}
