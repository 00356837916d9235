#pragma once

#include <memory>

#include "platform/View.h"

namespace platform {

// The top of the view tree: the 480 × 320 logical screen. It turns pointer input into touches for the views
// below it, one touch at a time, and is what the renderer draws.
class Window : public View {
public:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    static std::shared_ptr<Window> create();
    Window();
    bool isScreenRoot() const override { return true; }

    // Pointer input in screen points. A touch goes to the view hit when it began (the deepest visible view
    // under it) for its whole life; a second touch while one is down is ignored, and a move or an end without
    // a beginning is dropped.
    void sendTouchBegan(Point p);
    void sendTouchMoved(Point p);
    void sendTouchEnded(Point p);
    void sendTouchCancelled();
    bool isTracking() const { return tracking_ != nullptr; }

private:
    std::weak_ptr<View> trackingOwner_;
    View* tracking_ = nullptr;
    Point last_;
};

}  // namespace platform
