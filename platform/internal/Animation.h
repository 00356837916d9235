#pragma once

// The animation engine behind View's animation blocks. Game code opens blocks through View::beginAnimations and
// friends.

#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/View.h"

namespace platform {

// One animation block: its settings, its tracks' shared timing and its did-stop call.
struct AnimationGroup {
    std::string name;
    void* context = nullptr;
    double duration = 0.2;
    double delay = 0;
    std::weak_ptr<const void> delegate;
    bool hasDelegateOwner = false;  // a delegate given without an owner is called unconditionally
    AnimationDidStop didStop;

    bool committed = false;
    bool cancelled = false;  // some track was replaced before its end: did-stop reports finished = false
    bool fired = false;      // did-stop is done (or the run loop was reset); every track of the block is over
    double start = 0;        // gliding runs from start to end once committed
    double end = 0;
    double due = 0;  // when the run loop ends the block; earlier than end once all its tracks were cancelled
    int liveTracks = 0;
    unsigned long long seq = 0;

    AnimationGroup();
    ~AnimationGroup();
    AnimationGroup(const AnimationGroup&) = delete;
    AnimationGroup& operator=(const AnimationGroup&) = delete;
};

// One property gliding from the value that was on screen to the new model value.
template <class T>
struct Track {
    T from;
    T to;
    std::shared_ptr<AnimationGroup> group;
};

struct View::Tracks {
    std::optional<Track<Point>> center;
    std::optional<Track<Rect>> bounds;
    std::optional<Track<AffineTransform>> transform;
    std::optional<Track<float>> alpha;
    ~Tracks();
};

namespace animation {

// Animation blocks alive in the process (open, gliding, or still held by a view's track).
long liveGroups();

// The innermost open block, or null outside any block.
std::shared_ptr<AnimationGroup> currentBlock();

// Whether the track still changes what is on screen (gliding now, or waiting for its commit or delay).
bool isLive(const AnimationGroup& group, double now);

// Lets go of a track of the group; cancel says it was replaced before its end.
void release(const std::shared_ptr<AnimationGroup>& group, bool cancel);

// Eased progress of the group's tracks at now, from 0 to 1.
double progress(const AnimationGroup& group, double now);

Point interpolate(Point from, Point to, double p);
Rect interpolate(const Rect& from, const Rect& to, double p);
float interpolate(float from, float to, double p);
// By parts: translation, rotation the short way, scale (a mirror is a negative x scale) and shear.
AffineTransform interpolate(const AffineTransform& from, const AffineTransform& to, double p);

// The value on screen of a property whose model value is `model`.
template <class T>
T present(const std::optional<Track<T>>& track, const T& model, double now) {
    if (!track || !isLive(*track->group, now)) return model;
    double p = progress(*track->group, now);
    if (p <= 0) return track->from;
    if (p >= 1) return track->to;
    return interpolate(track->from, track->to, p);
}

// Records a change of a property: inside a block a track from onScreen to the new value replaces the
// property's track; outside a block the property's track is cancelled and the change shows at once.
template <class T>
void change(std::optional<Track<T>>& track, const T& onScreen, const T& newValue, double now) {
    auto block = currentBlock();
    if (track) {
        auto group = track->group;
        bool live = isLive(*group, now);
        track.reset();
        release(group, live && group != block);
    }
    if (block) {
        track = Track<T>{onScreen, newValue, block};
        ++block->liveTracks;
    }
}

// Called by the run loop at a block's due time: marks it over and calls its did-stop while the delegate lives.
void groupEnded(const std::shared_ptr<AnimationGroup>& group);

// Forgets the open blocks (the run loop was reset).
void resetBlocks();

// Whether any committed block has not yet ended: while one has, the window draws frame after frame.
bool anyRunning();

// Opens a block inside the current one (View::beginAnimations), and commits the innermost open block: its
// tracks start gliding now, or after its delay (View::commitAnimations).
void openBlock(const std::string& name, void* context);
void commitBlock();

}  // namespace animation

}  // namespace platform
