#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Timer.h"
#include "platform/Touch.h"

namespace platform {

// Called when an animation block ends: the block's name, whether it ran to its end (false when a later change
// replaced it), and its context.
using AnimationDidStop = std::function<void(const std::string& name, bool finished, void* context)>;

namespace render {
class QuadSink;
}

// A rectangle of the screen with a transform, alpha, hidden flag, background colour and children drawn back to
// front. The transform acts about the view's centre, so an archer's arm turns and a figure facing left flips in
// place; the frame of a transformed view reads as the box around its transformed bounds; children are never
// clipped, so a bow or an arrow may reach outside the figure that holds it.
//
// Every property has two values: the model value that code reads (set at once, also inside an animation block)
// and the value on screen (presentation*), which glides while an animation runs.
class View : public std::enable_shared_from_this<View> {
public:
    using Ptr = std::shared_ptr<View>;

    static Ptr create(Rect frame = {});
    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    // Views alive in the process, so that a long run can show it leaves none behind.
    static long liveCount();

    // Model values.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& t);
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color c);
    void setUserInteractionEnabled(bool e) { userInteraction_ = e; }
    // A hint that what this view and its subviews draw seldom changes: a window may then keep it drawn, in
    // pieces of the window's own pixels, and show those again while nothing in it changes, snapped to whole
    // pixels. Neighbouring siblings that are all rasterized are kept together, as one picture.
    bool isRasterized() const { return rasterized_; }
    void setRasterized(bool r) {
        rasterized_ = r;
        lookChanged();
    }

    // What the tree draws changes only through the setters above (and those of pictures and labels) and through
    // animations. Each such change in a tree whose root is a window counts up the drawing revision, and marks
    // the view and its ancestors with it: a window sees that nothing changed without walking the tree, and a
    // kept picture of a still part sees it is still right. Changes in a tree that is not on screen (a detached
    // screen behind a match) count for nothing.
    static unsigned long long drawingRevision();
    // The revision of the last change in this view's subtree, 0 for none.
    unsigned long long subtreeRevision() const { return subtreeRevision_; }
    // The revision of the last change of this view itself (its place, look or list of subviews), 0 for none.
    unsigned long long ownRevision() const { return ownRevision_; }
    // Counts up whenever what may be on screen changes in a way a picture's textures care about: a view joins
    // or leaves a tree, is hidden or shown, a picture view takes another picture, a picture goes. A window asks
    // which pictures are on no screen shown only when it moved since, and not on every frame of a flight.
    static unsigned long long shownRevision();
    static void shownMayHaveChanged();
    // Whether the view draws something of its own besides its background: a picture, a text.
    virtual bool drawsOwnContent() const { return false; }
    // Whether this view is the top of a tree shown on screen (a window).
    virtual bool isScreenRoot() const { return false; }

    // Values on screen at the run loop's current time.
    Point presentationCenter() const;
    Rect presentationBounds() const;
    AffineTransform presentationTransform() const;
    float presentationAlpha() const;
    bool isAnimating() const;  // any property gliding now or waiting for its delay

    // The tree. A parent owns its children; superview() is a plain back pointer.
    void addSubview(const Ptr& child);
    void insertSubview(const Ptr& child, size_t index);
    void removeFromSuperview();
    const std::vector<Ptr>& subviews() const { return subviews_; }
    View* superview() const { return superview_; }
    bool isDescendantOf(const View* other) const;
    const View* rootAncestor() const;

    // Point conversion through every transform in between. A null view means the top of the tree
    // (the window: screen points).
    Point convertPointToView(Point p, const View* other) const;
    Point convertPointFromView(Point p, const View* other) const;

    // The deepest visible, interactive view under p (in this view's coordinates), or null.
    virtual View* hitTest(Point p);
    virtual bool pointInside(Point p) const;

    // Touch handlers. Unless overridden they pass the touches to the superview.
    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);
    virtual void becomeFirstResponder() {}

    // Animation blocks. Inside a block, frame, centre, bounds, transform and alpha take their new values at once
    // and are shown gliding from what was on screen. Outside a block a change cancels that property's animation.
    // Blocks nest: a change belongs to the innermost open block, whose settings it takes, and starts gliding at
    // that block's commit. Default duration 0.2 s, ease in and out. A block that changed nothing still calls its
    // did-stop after its delay and duration.
    static void beginAnimations(const std::string& name, void* context = nullptr);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    // The delegate is held weakly; its did-stop call is skipped when it is gone.
    static void setAnimationDelegate(std::weak_ptr<const void> delegate, AnimationDidStop didStop);
    static void commitAnimations();
    static bool isInsideAnimationBlock();

    // Hands what this view itself shows, besides its background colour, to the renderer: `toPixels` maps the
    // view's own points to pixels, `bounds` and `alpha` are the values on screen. Views that draw nothing of their
    // own (the default) add nothing; pictures and labels override it.
    virtual void emitQuads(render::QuadSink& sink, const AffineTransform& toPixels, const Rect& bounds,
                           float alpha) const;

    // Timers scheduled through a view belong to it: they call the view while it lives, and the view cancels those
    // still pending when it goes, so nothing it scheduled reaches past it. The view must be the T whose method is
    // given. The returned handle may be kept to read or invalidate the timer; the view does not need it.
    template <class T>
    std::shared_ptr<Timer> schedule(double interval, void (T::*method)(Timer&), UserInfo userInfo = {},
                                    bool repeats = false) {
        T* self = as<T>();
        return schedule(interval, [self, method](Timer& t) { (self->*method)(t); }, std::move(userInfo), repeats);
    }
    template <class T>
    std::shared_ptr<Timer> schedule(double interval, void (T::*method)(), UserInfo userInfo = {},
                                    bool repeats = false) {
        T* self = as<T>();
        return schedule(interval, [self, method](Timer&) { (self->*method)(); }, std::move(userInfo), repeats);
    }
    std::shared_ptr<Timer> schedule(double interval, Timer::Action action, UserInfo userInfo = {},
                                    bool repeats = false);

    // Animation state of the four animatable properties (platform/internal/Animation.h).
    struct Tracks;

protected:
    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    float alpha_ = 1;
    bool hidden_ = false;
    Color background_ = Color::clear();
    bool userInteraction_ = true;
    bool rasterized_ = false;
    std::vector<Ptr> subviews_;
    View* superview_ = nullptr;
    std::unique_ptr<Tracks> tracks_;
    // Marks a change of what this view draws (see drawingRevision).
    void lookChanged();

private:
    template <class T>
    T* as() {
        static_assert(std::is_base_of_v<View, T>, "a view schedules its own methods");
        T* self = dynamic_cast<T*>(this);
        if (!self) throw std::logic_error("View::schedule: the view is not of the method's class");
        return self;
    }
    Tracks& ensureTracks();
    unsigned long long subtreeRevision_ = 0;
    unsigned long long ownRevision_ = 0;
    // A point of this view's own space in its parent's space, and back.
    Point toParent(Point p) const;
    Point fromParent(Point p) const;
    Point toRoot(Point p) const;
    Point fromRoot(Point p) const;

    // The frame last set while the transform was the identity, so that reading it back gives exactly what was
    // set rather than a value rebuilt from the centre with rounding.
    std::optional<Rect> exactFrame_;
    // The timers this view scheduled that may still be pending.
    std::vector<std::weak_ptr<Timer>> timers_;
};

}  // namespace platform
