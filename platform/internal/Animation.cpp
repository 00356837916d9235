#include "platform/internal/Animation.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/RunLoop.h"

namespace platform {

namespace {

struct Engine {
    std::vector<std::shared_ptr<AnimationGroup>> open;  // the open blocks, innermost last
    int pending = 0;                                    // committed blocks whose did-stop has not come
};

long gLiveGroups = 0;

Engine& engine() {
    // Never destroyed, for the same reason as the run loop: views may die during the program's exit.
    static Engine* e = new Engine;
    return *e;
}

// The ease-in-ease-out timing curve: the cubic Bézier through (0, 0), (0.42, 0), (0.58, 1), (1, 1).
double easeInEaseOut(double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    auto bezier = [](double s, double p1, double p2) {
        double r = 1 - s;
        return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        double mid = (lo + hi) / 2;
        (bezier(mid, 0.42, 0.58) < x ? lo : hi) = mid;
    }
    return bezier((lo + hi) / 2, 0, 1);
}

// A transform taken apart as: scale x, shear, scale y, then rotation, then translation.
struct Parts {
    double sx = 1, sy = 1, shear = 0, angle = 0, tx = 0, ty = 0;
};

Parts decompose(const AffineTransform& t) {
    Parts parts;
    parts.tx = t.tx;
    parts.ty = t.ty;
    double a = t.a, b = t.b, c = t.c, d = t.d;
    double det = a * d - b * c;
    double sx = std::hypot(a, b);
    // A mirrored view reads as a negative x scale without a half turn, so that a figure facing left keeps facing
    // left while it turns.
    if (det < 0) sx = -sx;
    if (std::fabs(sx) < 1e-12) {
        parts.sx = 0;
        parts.shear = c;
        parts.sy = d;
        return parts;
    }
    double cosA = a / sx, sinA = b / sx;
    parts.sx = sx;
    parts.angle = std::atan2(sinA, cosA);
    parts.shear = c * cosA + d * sinA;
    parts.sy = -c * sinA + d * cosA;
    return parts;
}

AffineTransform recompose(const Parts& p) {
    double cosA = std::cos(p.angle), sinA = std::sin(p.angle);
    // Rotation × [[sx, shear], [0, sy]] in column form.
    double a = cosA * p.sx, b = sinA * p.sx;
    double c = cosA * p.shear - sinA * p.sy;
    double d = sinA * p.shear + cosA * p.sy;
    return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
            static_cast<float>(d), static_cast<float>(p.tx), static_cast<float>(p.ty)};
}

double mix(double from, double to, double p) { return from + (to - from) * p; }

}  // namespace

AnimationGroup::AnimationGroup() { ++gLiveGroups; }

AnimationGroup::~AnimationGroup() { --gLiveGroups; }

long animation::liveGroups() { return gLiveGroups; }

namespace animation {

std::shared_ptr<AnimationGroup> currentBlock() {
    auto& open = engine().open;
    return open.empty() ? nullptr : open.back();
}

bool isLive(const AnimationGroup& group, double now) { return !group.fired && (!group.committed || now < group.end); }

void release(const std::shared_ptr<AnimationGroup>& group, bool cancel) {
    if (group->fired) return;
    --group->liveTracks;
    if (!cancel) return;
    group->cancelled = true;
    // A block whose every track was replaced has nothing left to show: it ends now rather than at its end time.
    double now = RunLoop::main().now();
    if (group->committed && group->liveTracks <= 0 && group->due > now) {
        group->due = now;
        RunLoop::main().addAnimationEnd(group);
    }
}

double progress(const AnimationGroup& group, double now) {
    if (!group.committed || now <= group.start) return 0;
    if (group.duration <= 0 || now >= group.end) return 1;
    return easeInEaseOut((now - group.start) / group.duration);
}

Point interpolate(Point from, Point to, double p) {
    return {static_cast<float>(mix(from.x, to.x, p)), static_cast<float>(mix(from.y, to.y, p))};
}

Rect interpolate(const Rect& from, const Rect& to, double p) {
    return Rect(interpolate(from.origin, to.origin, p),
                Size{static_cast<float>(mix(from.size.width, to.size.width, p)),
                     static_cast<float>(mix(from.size.height, to.size.height, p))});
}

float interpolate(float from, float to, double p) { return static_cast<float>(mix(from, to, p)); }

AffineTransform interpolate(const AffineTransform& from, const AffineTransform& to, double p) {
    Parts f = decompose(from), t = decompose(to);
    double turn = std::remainder(t.angle - f.angle, 2 * std::numbers::pi);
    Parts m;
    m.sx = mix(f.sx, t.sx, p);
    m.sy = mix(f.sy, t.sy, p);
    m.shear = mix(f.shear, t.shear, p);
    m.angle = f.angle + turn * p;
    m.tx = mix(f.tx, t.tx, p);
    m.ty = mix(f.ty, t.ty, p);
    return recompose(m);
}

void groupEnded(const std::shared_ptr<AnimationGroup>& group) {
    if (group->fired) return;
    group->fired = true;
    --engine().pending;
    AnimationDidStop didStop = std::move(group->didStop);
    group->didStop = nullptr;
    if (!didStop) return;
    std::shared_ptr<const void> keep;
    if (group->hasDelegateOwner) {
        keep = group->delegate.lock();
        if (!keep) return;
    }
    didStop(group->name, !group->cancelled, group->context);
}

void resetBlocks() {
    for (auto& group : engine().open) group->fired = true;
    engine().open.clear();
    engine().pending = 0;
}

bool anyRunning() { return engine().pending > 0; }

void openBlock(const std::string& name, void* context) {
    auto group = std::make_shared<AnimationGroup>();
    group->name = name;
    group->context = context;
    engine().open.push_back(std::move(group));
}

void commitBlock() {
    auto& open = engine().open;
    if (open.empty()) return;
    auto group = std::move(open.back());
    open.pop_back();
    double now = RunLoop::main().now();
    group->committed = true;
    group->start = now + group->delay;
    group->end = group->start + group->duration;
    group->due = group->cancelled && group->liveTracks <= 0 ? now : group->end;
    ++engine().pending;
    RunLoop::main().addAnimationEnd(group);
}

}  // namespace animation

}  // namespace platform
