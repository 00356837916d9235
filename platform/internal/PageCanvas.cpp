#include "platform/internal/PageCanvas.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";

// The screen in its own pixels, the largest the canvas can be (a tab zoomed out has more CSS pixels and a smaller
// ratio, the same device pixels); at least a desktop's full HD, and at most 4096 a side.
SDL_Point largestCanvas() {
    const int w = EM_ASM_INT({ return Math.round(Math.max(screen.width, screen.height) * (window.devicePixelRatio || 1)); });
    const int h = EM_ASM_INT({ return Math.round(Math.min(screen.width, screen.height) * (window.devicePixelRatio || 1)); });
    // A phone turned while the game runs swaps its sides: the pixels hold the longer side both ways.
    const int side = std::clamp(std::max(w, h), 1920, 4096);
    return {side, side};
}

}  // namespace

PageCanvas::~PageCanvas() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (pixels_) SDL_FreeSurface(pixels_);
}

bool PageCanvas::open() {
    const SDL_Point most = largestCanvas();
    // ABGR8888 lies in memory as R, G, B, A: the order of a canvas's ImageData.
    pixels_ = SDL_CreateRGBSurfaceWithFormat(0, most.x, most.y, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!pixels_) return false;
    renderer_ = SDL_CreateSoftwareRenderer(pixels_);
    return renderer_ != nullptr;
}

bool PageCanvas::follow(int& width, int& height) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    width = std::clamp(static_cast<int>(std::lround(cssW * ratio)), 1, pixels_->w);
    height = std::clamp(static_cast<int>(std::lround(cssH * ratio)), 1, pixels_->h);
    int nowW = 0, nowH = 0;
    emscripten_get_canvas_element_size(kCanvas, &nowW, &nowH);
    const bool anew = nowW != width || nowH != height || width != width_ || height != height_;
    if (nowW != width || nowH != height) emscripten_set_canvas_element_size(kCanvas, width, height);
    width_ = width;
    height_ = height;
    return anew;
}

void PageCanvas::present(const std::vector<SDL_Rect>& rects, bool whole) {
    std::vector<int> boxes;
    auto add = [&](SDL_Rect r) {
        r.w = std::min(r.x + r.w, width_) - std::max(r.x, 0);
        r.h = std::min(r.y + r.h, height_) - std::max(r.y, 0);
        r.x = std::max(r.x, 0);
        r.y = std::max(r.y, 0);
        if (r.w <= 0 || r.h <= 0) return;
        // Whatever the drawing left in the alpha bytes, the page shows the frame opaque.
        auto* base = static_cast<std::uint8_t*>(pixels_->pixels);
        for (int y = r.y; y < r.y + r.h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<size_t>(y) * pixels_->pitch) + r.x;
            for (int x = 0; x < r.w; ++x) row[x] |= 0xff000000u;
        }
        boxes.insert(boxes.end(), {r.x, r.y, r.w, r.h});
    };
    if (whole) add({0, 0, width_, height_});
    else
        for (const SDL_Rect& r : rects) add(r);
    if (boxes.empty()) return;
    EM_ASM(
        {
            var page = Module.kestrinCanvas || (Module.kestrinCanvas = {});
            var canvas = Module.canvas;
            if (page.canvas !== canvas) {
                page.canvas = canvas;
                page.context = canvas.getContext("2d", {alpha : false});
            }
            var bytes = $1 * $2 * 4;
            if (!page.image || page.buffer !== HEAPU8.buffer || page.pointer !== $0) {
                page.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, bytes), $1, $2);
                page.buffer = HEAPU8.buffer;
                page.pointer = $0;
            }
            for (var i = 0; i < $4; i++) {
                var b = ($3 >> 2) + i * 4;
                page.context.putImageData(page.image, 0, 0, HEAP32[b], HEAP32[b + 1], HEAP32[b + 2], HEAP32[b + 3]);
            }
        },
        pixels_->pixels, pixels_->pitch / 4, pixels_->h, boxes.data(), static_cast<int>(boxes.size() / 4));
}

}  // namespace platform

#endif
