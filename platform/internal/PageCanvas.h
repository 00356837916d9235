#pragma once
// A page's canvas at the tab's own pixels: the CSS size of the canvas times the device's pixel ratio, so that the
// game is as sharp on a phone's screen of three pixels a point as on a desktop's. SDL's own frames in a page are
// drawn at CSS pixels and sent whole every time; here the game draws with SDL's software renderer into pixels of
// its own, and sends the browser only the rectangles that changed, straight from the game's memory.
#ifdef __EMSCRIPTEN__

#include <SDL.h>

#include <vector>

namespace platform {

class PageCanvas {
public:
    PageCanvas() = default;
    ~PageCanvas();
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

    // The pixels (as large as the screen can show, in its own pixels) and a software renderer drawing into them.
    bool open();
    SDL_Renderer* renderer() const { return renderer_; }
    // Sets the canvas's pixels to its CSS size times the pixel ratio (never more than the pixels hold) and says
    // that size. True when the canvas was set anew, which clears it: the next frame must be drawn whole.
    bool follow(int& width, int& height);
    // Sends the browser the rectangles that changed, or the whole canvas.
    void present(const std::vector<SDL_Rect>& rects, bool whole);

private:
    SDL_Surface* pixels_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace platform

#endif
