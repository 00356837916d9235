#include "platform/Pixmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/internal/OffscreenRenderer.h"

namespace platform {

Pixmap renderOffscreen(const View& root, int scale) {
    Pixmap out;
    SDL_Surface* s = render::drawOffscreen(root, scale);
    if (!s) return out;
    out.width = s->w;
    out.height = s->h;
    out.pixels.resize(static_cast<size_t>(s->w) * s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                static_cast<size_t>(y) * s->pitch);
        uint32_t* dst = &out.pixels[static_cast<size_t>(y) * s->w];
        for (int x = 0; x < s->w; ++x) dst[x] = (row[x] << 8) | (row[x] >> 24);
    }
    SDL_UnlockSurface(s);
    return out;
}

bool Pixmap::savePNG(const std::string& path) const {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace platform
