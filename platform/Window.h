#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    void makeKeyWindow() {}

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

// Pixels of an offscreen render: RGBA, 8 bits a channel, row by row from the top left.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBBAA
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool savePNG(const std::string& path) const;
};

// Draws a tree with the values on screen: textured quads with full affine transforms and alpha, background
// colours and labels. Views wholly off screen are skipped.
// The offscreen form, for screenshots, tests and headless runs, at a whole-number scale (480·s × 320·s pixels).
Pixmap renderOffscreen(const View& root, int scale);

}  // namespace platform
