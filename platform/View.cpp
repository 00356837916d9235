/*
 * Keeps a tree of views: their geometry, model and on-screen values, touch routing, timers and
 * animation blocks. A geometry or alpha setter marks the drawing revision, reads the value on
 * screen, stores the new model value and, if the view has tracks or a block is open, hands old and
 * new to the animation code. Points travel between views through the root, one parent at a time.
 * Parents own their children while the back pointer is plain, so insertion, removal and
 * destruction must keep both in step.
 */
#include "platform/View.h"

#include <algorithm>

#include "platform/RunLoop.h"
#include "platform/internal/Animation.h"

namespace platform {

namespace {

double now() { return RunLoop::main().now(); }

}  // namespace

namespace {

long gLiveViews = 0;

}  // namespace

View::Ptr View::create(Rect frame) { return std::make_shared<View>(frame); }

long View::liveCount() { return gLiveViews; }

// The bounds start at origin zero with the frame's size. The transform is still the identity here,
// so the given frame can be kept as the exact one.
View::View(Rect frame) : bounds_(0, 0, frame.size.width, frame.size.height), center_(frame.center()) {
    exactFrame_ = frame;
    ++gLiveViews;
}

View::~View() {
    --gLiveViews;
    // Nothing a view scheduled may fire once it is gone, even for a view that no shared pointer ever held.
    for (const auto& weak : timers_)
        if (auto timer = weak.lock()) timer->invalidate();
    // Children that outlive their parent (a test may hold one) must not point back at it.
    for (auto& child : subviews_) child->superview_ = nullptr;
}

// Wraps the action, puts it on the run loop and remembers the timer weakly for the destructor.
// weak_from_this() is empty while a constructor runs and for a view that no shared pointer owns;
// both take the branch without a target.
std::shared_ptr<Timer> View::schedule(double interval, Timer::Action action, UserInfo userInfo, bool repeats) {
    std::weak_ptr<View> weak = weak_from_this();
    // Held for the call, so that a view whose callback lets go of it (the match going home) finishes the call.
    Timer::Action call = [weak, action = std::move(action)](Timer& timer) {
        // Empty for a view without a shared owner; the action runs all the same.
        auto keep = weak.lock();
        action(timer);
    };
    // A view held by a shared pointer is also the timer's weak target; one that is not relies on its destructor.
    auto timer = weak.expired() ? Timer::scheduledForClass(interval, std::move(call), std::move(userInfo), repeats)
                                : Timer::scheduled(interval, weak, std::move(call), std::move(userInfo), repeats);
    // A view that schedules on every drag move would otherwise collect its fired timers.
    std::erase_if(timers_, [](const std::weak_ptr<Timer>& w) {
        auto live = w.lock();
        return !live || !live->isValid();
    });
    timers_.push_back(timer);
    return timer;
}

// Tracks are made at the first animated change. Until then tracks_ is null and the presentation
// getters simply return the model values.
View::Tracks& View::ensureTracks() {
    if (!tracks_) tracks_ = std::make_unique<Tracks>();
    return *tracks_;
}

Rect View::frame() const {
    if (exactFrame_) return *exactFrame_;
    // The box is laid out around zero because the transform acts about the centre. With centre
    // (60, 40), size 100 × 50 and a quarter turn, the box is 50 × 100 from (-25, -50), and the
    // frame begins at (35, -10).
    Rect local(-bounds_.size.width * 0.5f, -bounds_.size.height * 0.5f, bounds_.size.width, bounds_.size.height);
    Rect box = applyToRect(transform_, local);
    return Rect(static_cast<float>(double(box.origin.x) + center_.x), static_cast<float>(double(box.origin.y) + center_.y),
                box.size.width, box.size.height);
}

// Splits the frame into centre and bounds size; the bounds origin stays. On a transformed view the
// size goes to the untransformed bounds, so frame() may read back a different box.
void View::setFrame(const Rect& frame) {
    lookChanged();
    // Both values on screen must be read before the model changes: without a track they are the
    // model values, and a glide would start at its own end.
    Point screenCenter = presentationCenter();
    Rect screenBounds = presentationBounds();
    Point newCenter = frame.center();
    Rect newBounds(bounds_.origin, frame.size);
    center_ = newCenter;
    bounds_ = newBounds;
    exactFrame_.reset();
    if (transform_.isIdentity()) exactFrame_ = frame;
    // Existing tracks matter outside a block too, since the change must then cancel a glide that
    // is still running.
    if (tracks_ || isInsideAnimationBlock()) {
        Tracks& tracks = ensureTracks();
        animation::change(tracks.center, screenCenter, newCenter, now());
        animation::change(tracks.bounds, screenBounds, newBounds, now());
    }
}

void View::setBounds(const Rect& bounds) {
    lookChanged();
    Rect screen = presentationBounds();
    // A new origin alone moves only the contents, so the exact frame remains right; a new size
    // makes it stale.
    if (bounds.size != bounds_.size) exactFrame_.reset();
    bounds_ = bounds;
    if (tracks_ || isInsideAnimationBlock()) animation::change(ensureTracks().bounds, screen, bounds, now());
}

void View::setCenter(Point center) {
    lookChanged();
    Point screen = presentationCenter();
    center_ = center;
    // Dropped on every call, so frame() is rebuilt from the new centre.
    exactFrame_.reset();
    if (tracks_ || isInsideAnimationBlock()) animation::change(ensureTracks().center, screen, center, now());
}

void View::setTransform(const AffineTransform& t) {
    lookChanged();
    AffineTransform screen = presentationTransform();
    if (!(t == transform_)) exactFrame_.reset();
    transform_ = t;
    if (tracks_ || isInsideAnimationBlock()) animation::change(ensureTracks().transform, screen, t, now());
}

void View::setAlpha(float alpha) {
    lookChanged();
    float screen = presentationAlpha();
    alpha_ = alpha;
    if (tracks_ || isInsideAnimationBlock()) animation::change(ensureTracks().alpha, screen, alpha, now());
}

// There is no track for this flag: inside an animation block it still switches at once. The shown
// revision moves only on a real change, the drawing revision on every call on screen.
void View::setHidden(bool hidden) {
    lookChanged();
    if (hidden != hidden_) shownMayHaveChanged();
    hidden_ = hidden;
}

void View::setBackgroundColor(Color c) {
    lookChanged();
    background_ = c;
}

Point View::presentationCenter() const {
    return tracks_ ? animation::present(tracks_->center, center_, now()) : center_;
}

Rect View::presentationBounds() const {
    return tracks_ ? animation::present(tracks_->bounds, bounds_, now()) : bounds_;
}

AffineTransform View::presentationTransform() const {
    return tracks_ ? animation::present(tracks_->transform, transform_, now()) : transform_;
}

float View::presentationAlpha() const { return tracks_ ? animation::present(tracks_->alpha, alpha_, now()) : alpha_; }

// A track can outlast its glide, so having one is not enough; its group is asked whether it is
// live at the current time.
bool View::isAnimating() const {
    if (!tracks_) return false;
    double t = now();
    auto live = [t](const auto& track) { return track && animation::isLive(*track->group, t); };
    return live(tracks_->center) || live(tracks_->bounds) || live(tracks_->transform) || live(tracks_->alpha);
}

// The index lies past the end and is clamped after any removal, so a child already in this view
// moves to the end, in front of its siblings.
void View::addSubview(const Ptr& child) { insertSubview(child, subviews_.size() + 1); }

void View::insertSubview(const Ptr& childRef, size_t index) {
    // The argument may be an element of the old parent's list, which the removal below changes.
    Ptr child = childRef;
    // isDescendantOf refuses a child that is an ancestor of this view, which would close the tree
    // into a loop and leave the walks up to the root without an end.
    if (!child || child.get() == this || isDescendantOf(child.get())) return;
    if (View* old = child->superview_) {
        // The old parent is marked while its tree is still whole. When the parent stays the same,
        // the call at the end marks it.
        if (old != this) old->lookChanged();
        auto& list = old->subviews_;
        auto it = std::find(list.begin(), list.end(), child);
        if (it != list.end()) {
            // The index counts positions before the removal. Moving A to 2 in [A, B, C] lowers it
            // to 1 and gives [B, A, C], so A still lands just before C.
            if (old == this && static_cast<size_t>(it - list.begin()) < index) --index;
            list.erase(it);
        }
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->superview_ = this;
    shownMayHaveChanged();
    // The child brings its own drawing with it, and may have left another tree on screen.
    lookChanged();
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent) return;
    // Marked before the link is cut, since lookChanged finds the window by walking up from the
    // parent.
    parent->lookChanged();
    shownMayHaveChanged();
    superview_ = nullptr;
    auto& list = parent->subviews_;
    auto it = std::find_if(list.begin(), list.end(), [this](const Ptr& p) { return p.get() == this; });
    if (it == list.end()) return;
    // This view may die with the parent's reference; nothing of it is touched after that.
    Ptr last = std::move(*it);
    list.erase(it);
}

namespace {
unsigned long long gDrawingRevision = 0;
unsigned long long gShownRevision = 0;
}  // namespace

unsigned long long View::drawingRevision() { return gDrawingRevision; }

unsigned long long View::shownRevision() { return gShownRevision; }

void View::shownMayHaveChanged() { ++gShownRevision; }

void View::lookChanged() {
    // The walk up is as deep as the tree, a handful of views; the root says whether the change is on screen.
    View* v = this;
    while (v->superview_) v = v->superview_;
    // A tree without a window at its top leaves the counter and all marks as they were.
    if (!v->isScreenRoot()) return;
    const unsigned long long revision = ++gDrawingRevision;
    // If a change in a grandchild raises the counter to 8, only the grandchild gets own revision
    // 8, while it and its ancestors get subtree revision 8. Its siblings keep their older marks,
    // so pictures kept of them stay valid.
    ownRevision_ = revision;
    for (View* u = this; u; u = u->superview_) u->subtreeRevision_ = revision;
}

// The walk starts at this view, so a view counts as its own descendant.
bool View::isDescendantOf(const View* other) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == other) return true;
    return false;
}

const View* View::rootAncestor() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    return v;
}

// Takes the offset from the middle of the bounds, transforms it and adds the centre. With bounds
// 100 × 50 from zero, centre (200, 100) and a scale of 2, the point (60, 25) has offset (10, 0)
// and lands on (220, 100). Model values are used, so during a glide conversions already follow the
// final place.
Point View::toParent(Point p) const {
    double dx = double(p.x) - (double(bounds_.origin.x) + double(bounds_.size.width) * 0.5);
    double dy = double(p.y) - (double(bounds_.origin.y) + double(bounds_.size.height) * 0.5);
    const AffineTransform& t = transform_;
    return {static_cast<float>(center_.x + t.a * dx + t.c * dy + t.tx),
            static_cast<float>(center_.y + t.b * dx + t.d * dy + t.ty)};
}

// Undoes toParent in reverse order: (220, 100) in its example gives offset (20, 0), then (10, 0),
// then (60, 25).
Point View::fromParent(Point p) const {
    const AffineTransform& t = transform_;
    double x = double(p.x) - center_.x - t.tx, y = double(p.y) - center_.y - t.ty;
    double a = t.a, b = t.b, c = t.c, d = t.d;
    double det = a * d - b * c;
    double lx = x, ly = y;
    // A transform that flattens the view, such as a scale of 0, has no inverse; the offset is then
    // used untransformed instead of dividing by zero.
    if (det != 0) {
        lx = (d * x - c * y) / det;
        ly = (-b * x + a * y) / det;
    }
    return {static_cast<float>(lx + double(bounds_.origin.x) + double(bounds_.size.width) * 0.5),
            static_cast<float>(ly + double(bounds_.origin.y) + double(bounds_.size.height) * 0.5)};
}

// Stops at the root without applying the root's own centre or transform, so the result is in the
// root's own coordinates.
Point View::toRoot(Point p) const {
    for (const View* v = this; v->superview_; v = v->superview_) p = v->toParent(p);
    return p;
}

Point View::fromRoot(Point p) const {
    // The path is gathered from this view upwards but must be applied from the top down, hence the
    // reverse walk.
    std::vector<const View*> chain;
    for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromParent(p);
    return p;
}

// Goes up to the root and down again, so the two views must share a root for the result to mean
// anything.
Point View::convertPointToView(Point p, const View* other) const {
    Point screen = toRoot(p);
    return other ? other->fromRoot(screen) : screen;
}

Point View::convertPointFromView(Point p, const View* other) const {
    Point screen = other ? other->toRoot(p) : p;
    return fromRoot(screen);
}

View* View::hitTest(Point p) {
    // Any of these conditions shuts out the whole subtree. Alpha is the model value: a view fading
    // in from 0 to 1 takes touches at once, one fading out to 0 takes none.
    if (hidden_ || alpha_ < 0.01f || !userInteraction_) return nullptr;
    // Children first and unclipped: parts of a figure and controls stand outside their parent's bounds.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* child = it->get();
        // Children are tried from last to first, as the last is drawn in front, and each gets the
        // point in its own coordinates.
        if (View* hit = child->hitTest(child->fromParent(p))) return hit;
    }
    return pointInside(p) ? this : nullptr;
}

bool View::pointInside(Point p) const { return rectContainsPoint(bounds_, p); }

void View::emitQuads(render::QuadSink&, const AffineTransform&, const Rect&, float) const {}

// Touches climb until an override takes them; if none does, they are dropped at the root. The
// other three handlers work alike.
void View::touchesBegan(const TouchSet& touches) {
    if (superview_) superview_->touchesBegan(touches);
}

void View::touchesMoved(const TouchSet& touches) {
    if (superview_) superview_->touchesMoved(touches);
}

void View::touchesEnded(const TouchSet& touches) {
    if (superview_) superview_->touchesEnded(touches);
}

void View::touchesCancelled(const TouchSet& touches) {
    if (superview_) superview_->touchesCancelled(touches);
}

// Each property lets go of its own group, because the properties of one view may have been changed
// in different blocks.
View::Tracks::~Tracks() {
    if (center) animation::release(center->group, false);
    if (bounds) animation::release(bounds->group, false);
    if (transform) animation::release(transform->group, false);
    if (alpha) animation::release(alpha->group, false);
}

void View::beginAnimations(const std::string& name, void* context) { animation::openBlock(name, context); }

// Sets the innermost open block and does nothing outside one; a negative time counts as 0. The
// delay works the same way.
void View::setAnimationDuration(double seconds) {
    if (auto block = animation::currentBlock()) block->duration = std::max(0.0, seconds);
}

void View::setAnimationDelay(double seconds) {
    if (auto block = animation::currentBlock()) block->delay = std::max(0.0, seconds);
}

void View::setAnimationDelegate(std::weak_ptr<const void> delegate, AnimationDidStop didStop) {
    auto block = animation::currentBlock();
    if (!block) return;
    // An empty weak pointer (no owner at all) differs from an expired one: it names no object that can die.
    static const std::weak_ptr<const void> none;
    // Two weak pointers that order neither way share an owner or are both empty. An expired one
    // still orders apart from the empty one, which expired() could not show. This must be read
    // before the move below empties the delegate.
    block->hasDelegateOwner = delegate.owner_before(none) || none.owner_before(delegate);
    block->delegate = std::move(delegate);
    block->didStop = std::move(didStop);
}

void View::commitAnimations() { animation::commitBlock(); }

bool View::isInsideAnimationBlock() { return animation::currentBlock() != nullptr; }

}  // namespace platform
