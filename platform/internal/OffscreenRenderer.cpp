/*
 * Draws a view tree in memory with SDL's software renderer and hands back the surface holding the
 * pixels. A table keyed by scale owns a surface, a renderer and a SceneRenderer for each size
 * asked for, built on first use. Each call clears that target to black and draws the tree afresh,
 * so callers must not free the surface, and shutdown ends its life.
 */
#include "platform/internal/OffscreenRenderer.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/Window.h"
#include "platform/internal/SceneRenderer.h"
#include "platform/internal/TextRasteriser.h"

namespace platform::render {

namespace {

// A target frees itself, so that one still held when the program ends (a test program never shuts the
// platform down) is released with the table rather than lost.
struct OffscreenTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SceneRenderer> scene;

    OffscreenTarget() = default;
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    ~OffscreenTarget() {
        // The scene destroys its textures through the renderer, and the renderer draws into the
        // surface, so they go in this order.
        scene.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

std::map<int, OffscreenTarget>& targets() {
    static std::map<int, OffscreenTarget> t;
    return t;
}

}  // namespace

SDL_Surface* drawOffscreen(const View& root, int scale) {
    scale = std::max(1, scale);
    OffscreenTarget& t = targets()[scale];
    if (!t.renderer) {
        t.surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(Window::kWidth) * scale,
                                                   static_cast<int>(Window::kHeight) * scale, 32,
                                                   SDL_PIXELFORMAT_ARGB8888);
        if (!t.surface) return nullptr;
        t.renderer = SDL_CreateSoftwareRenderer(t.surface);
        // The entry stays in the table with both pointers null, so the next call at this scale
        // tries again.
        if (!t.renderer) {
            SDL_FreeSurface(t.surface);
            t.surface = nullptr;
            return nullptr;
        }
        t.scene = std::make_unique<SceneRenderer>(t.renderer);
    }
    SDL_SetRenderDrawColor(t.renderer, 0, 0, 0, 255);
    SDL_RenderClear(t.renderer);
    SDL_Rect viewport{0, 0, t.surface->w, t.surface->h};
    t.scene->draw(root, static_cast<float>(scale), 0, 0, viewport);
    // SDL may queue drawing commands; the flush makes sure the pixels are in the surface before
    // the caller reads them.
    SDL_RenderFlush(t.renderer);
    return t.surface;
}

void shutdown() {
    targets().clear();
    shutdownText();
}

}  // namespace platform::render
