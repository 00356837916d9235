#include "platform/Window.h"

namespace platform {

std::shared_ptr<Window> Window::create() { return std::make_shared<Window>(); }

Window::Window() : View(Rect(0, 0, kWidth, kHeight)) { setBackgroundColor(Color::black()); }

namespace {

TouchSet single(Point now, Point previous) { return TouchSet{{Touch(now, previous)}}; }

}  // namespace

void Window::sendTouchBegan(Point p) {
    if (tracking_) return;
    View* hit = hitTest(convertPointFromView(p, nullptr));
    if (!hit) return;
    tracking_ = hit;
    trackingOwner_ = hit->weak_from_this();
    last_ = p;
    // Held for the call, so that a view removing itself from the tree in its handler finishes the handler.
    auto keep = trackingOwner_.lock();
    hit->touchesBegan(single(p, p));
}

void Window::sendTouchMoved(Point p) {
    if (!tracking_) return;
    // The view may have died while the finger was down; the rest of that touch then goes nowhere.
    auto view = trackingOwner_.lock();
    Point previous = last_;
    last_ = p;
    if (view) view->touchesMoved(single(p, previous));
}

void Window::sendTouchEnded(Point p) {
    if (!tracking_) return;
    auto view = trackingOwner_.lock();
    Point previous = last_;
    tracking_ = nullptr;
    trackingOwner_.reset();
    if (view) view->touchesEnded(single(p, previous));
}

void Window::sendTouchCancelled() {
    if (!tracking_) return;
    auto view = trackingOwner_.lock();
    Point last = last_;
    tracking_ = nullptr;
    trackingOwner_.reset();
    if (view) view->touchesCancelled(single(last, last));
}

}  // namespace platform
