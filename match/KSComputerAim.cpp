#include "match/KSComputerAim.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "flight/KSArrow.h"
#include "player/KSPlayer.h"

using platform::Point;
using platform::Rect;

namespace {

// Far more steps than the longest flight takes (about 600); a shot that somehow flew on is given up.
constexpr int kMostSteps = 20000;

// The longest drag, and what a crossbow's drag always hands the figure.
constexpr float kMostPower = 300;
constexpr float kCrossbowPower = 275;
// A crossbow reaches farthest a little below half a right angle; above that its arrows come down nearer again.
constexpr float kHighestCrossbowElevation = 0.78f;
constexpr float kLowestCrossbowElevation = 0.02f;

constexpr float degrees(double d) { return static_cast<float>(d * std::numbers::pi / 180); }

float middleX(const Rect& r) { return r.x() + r.width() / 2; }

}  // namespace

KSComputerAim::KSComputerAim(LaunchPoint launch, std::vector<Rect> targets, size_t person, bool crossbow)
    : launch_(std::move(launch)), targets_(std::move(targets)), person_(person), crossbow_(crossbow) {
    const float bowX = launch_(0, 0).x;
    direction_ = person_ < targets_.size() && middleX(targets_[person_]) < bowX ? -1.f : 1.f;
}

KSComputerAim::Fall KSComputerAim::fly(Point origin, float power, float angle, const std::vector<Rect>& targets) {
    Point velocity = KSArrow::launchVelocity(power, angle);
    Point position{0, 0};
    for (int step = 0; step < kMostSteps; ++step) {
        const Point point{origin.x + position.x, origin.y + position.y};
        // As the arrow does: the ground first, then the targets in list order, at the point the last step reached.
        if (KSArrow::onTheGround(origin, position)) return {point, {}};
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {point, {}};
        for (size_t i = 0; i < targets.size(); ++i)
            if (platform::rectContainsPoint(targets[i], point)) return {point, i};
        KSArrow::step(position, velocity);
    }
    return {{origin.x + position.x, origin.y + position.y}, {}};
}

KSComputerAim::Fall KSComputerAim::fallAmong(Shot shot, const std::vector<Rect>& targets) const {
    // The figure keeps the power as KSPlayer does, and its arms keep the angle within one turn.
    const float power = KSPlayer::storedPower(shot.power, crossbow_);
    const float angle = static_cast<float>(std::fmod(static_cast<double>(shot.angle), 2 * std::numbers::pi));
    return fly(launch_(power, angle), power, angle, targets);
}

KSComputerAim::Fall KSComputerAim::fall(Shot shot) const { return fallAmong(shot, targets_); }

float KSComputerAim::along(float x) const {
    if (person_ >= targets_.size()) return 0;
    return (x - middleX(targets_[person_])) * direction_;
}

float KSComputerAim::reach(Shot shot) const { return along(fallAmong(shot, {}).rest.x); }

float KSComputerAim::angleFor(float elevation) const {
    constexpr double pi = std::numbers::pi;
    return static_cast<float>(direction_ < 0 ? pi + elevation : 2 * pi - elevation);
}

float KSComputerAim::distance() const {
    if (person_ >= targets_.size()) return 0;
    return std::fabs(middleX(targets_[person_]) - launch_(0, angleFor(0)).x);
}

namespace {

// The one number that sets a shot's length: the drag's power for a bow (at a given elevation), the elevation for a
// crossbow. The longer the number, the farther the shot comes down.
struct Lengths {
    float lowest, highest;
};

}  // namespace

KSComputerAim::Shot KSComputerAim::shotReaching(float elevation, float distance) const {
    const Lengths range = crossbow_ ? Lengths{kLowestCrossbowElevation, kHighestCrossbowElevation}
                                    : Lengths{1, kMostPower};
    auto shotAt = [&](float length) {
        return crossbow_ ? Shot{kCrossbowPower, angleFor(length)} : Shot{length, angleFor(elevation)};
    };
    float lo = range.lowest, hi = range.highest;
    if (reach(shotAt(hi)) <= distance) return shotAt(hi);
    if (reach(shotAt(lo)) >= distance) return shotAt(lo);
    for (int i = 0; i < 40 && hi - lo > 1e-4f; ++i) {
        const float mid = (lo + hi) / 2;
        (reach(shotAt(mid)) < distance ? lo : hi) = mid;
    }
    return shotAt((lo + hi) / 2);
}

std::optional<KSComputerAim::Band> KSComputerAim::band(float elevation) const {
    auto strikes = [&](Shot s) { return fall(s).struck == person_; };
    // A shot that comes down at the figure's feet passes through it; when the steps happen to skip past its
    // corner, one a little beyond does.
    std::optional<Shot> hit;
    for (float d : {0.f, 15.f, 30.f, 50.f, 80.f, -10.f}) {
        const Shot s = shotReaching(elevation, d);
        if (strikes(s)) {
            hit = s;
            break;
        }
    }
    if (!hit) return std::nullopt;
    // From the hit towards a shot well short, and towards one well long, to where the hits end.
    auto edge = [&](Shot inside, Shot outside) {
        if (strikes(outside)) return reach(outside);
        const bool byPower = !crossbow_;
        float in = byPower ? inside.power : inside.angle;
        float out = byPower ? outside.power : outside.angle;
        for (int i = 0; i < 30 && std::fabs(in - out) > 1e-4f; ++i) {
            const float mid = (in + out) / 2;
            const Shot s = byPower ? Shot{mid, inside.angle} : Shot{inside.power, mid};
            (strikes(s) ? in : out) = mid;
        }
        return reach(byPower ? Shot{in, inside.angle} : Shot{inside.power, in});
    };
    Band b;
    b.nearest = edge(*hit, shotReaching(elevation, -300));
    b.farthest = edge(*hit, shotReaching(elevation, 600));
    return b;
}

float KSComputerAim::reachableElevation(float elevation, float distance) const {
    if (crossbow_) return elevation;
    // Lower shots need more power; where the full drag falls short, the bow is raised until it reaches.
    while (elevation < degrees(44) && reach(Shot{kMostPower, angleFor(elevation)}) < distance)
        elevation = std::min(elevation + degrees(2), degrees(44));
    return elevation;
}

KSComputerAim::Shot KSComputerAim::choose(KSComputerLevel level, Memory& memory, const Random& random) const {
    // Errors that are mostly small and now and then larger, from -1 to 1.
    auto spread = [&] { return random() + random() - 1; };
    const float d = distance();
    float elevation = degrees(35);
    float meant = 0;
    switch (level) {
        case KSComputerLevel::Easy:
            // It sees which way the person stands and guesses the strength, from half as far to half as far
            // again, and learns nothing from its misses.
            elevation = degrees(25 + 25 * random());
            meant = d * 0.5f * (2 * random() - 1);
            break;
        case KSComputerLevel::Hard:
            elevation = degrees(30 + 12 * random());
            if (!memory.fell) {
                // The first shot is a fair guess, well short or well long.
                meant = (random() < 0.5f ? -1.f : 1.f) * (300 + 350 * random());
            } else {
                // Then it moves its aim by about as far as the last arrow missed, sometimes too far and sometimes
                // not far enough, and its hand is never quite steady.
                const float correction = 0.3f + 1.1f * random();
                meant = memory.meant - correction * *memory.fell + 140 * spread();
            }
            break;
        case KSComputerLevel::Master:
            elevation = degrees(34 + 6 * random());
            if (!memory.fell) {
                meant = 70 * spread();
            } else {
                const float correction = 0.85f + 0.25f * random();
                meant = memory.meant - correction * *memory.fell + 40 * spread();
            }
            break;
        case KSComputerLevel::Classic:
            // Classic looks at nobody: the match aims it as it always did, and never asks here.
            break;
    }
    elevation = reachableElevation(elevation, d + 300);
    const std::optional<Band> b = band(elevation);
    const float middle = b ? b->middle() : 0;
    memory.meant = meant;
    memory.middle = middle;
    return shotReaching(elevation, middle + meant);
}

void KSComputerAim::noteFall(Memory& memory, Point rest) const {
    if (person_ < targets_.size() && rest.y < KSArrow::kGroundY && platform::rectContainsPoint(targets_[person_], rest)) {
        memory.fell = 0;
        return;
    }
    memory.fell = along(rest.x) - memory.middle;
}
