#include "platform/internal/PicturePreparation.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace render {

SDL_Surface* preparePicture(SDL_Surface* source) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return nullptr;
    const int w = argb->w, h = argb->h;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w + 2 * kBorder, h + 2 * kBorder, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) {
        SDL_FreeSurface(argb);
        return nullptr;
    }
    const int ow = out->w, oh = out->h;
    std::vector<uint32_t> px(static_cast<size_t>(ow) * oh, 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < h; ++y)
        std::memcpy(&px[static_cast<size_t>(y + kBorder) * ow + kBorder],
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch, w * 4u);
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);

    // Fully transparent pixels take the average colour of their visible neighbours, so that a renderer blending
    // neighbouring texels mixes in the edge's own colour rather than black.
    std::vector<uint32_t> bled = px;
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            if (px[static_cast<size_t>(y) * ow + x] >> 24) continue;
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= ow || ny >= oh) continue;
                    uint32_t p = px[static_cast<size_t>(ny) * ow + nx];
                    if (!(p >> 24)) continue;
                    r += (p >> 16) & 0xff;
                    g += (p >> 8) & 0xff;
                    b += p & 0xff;
                    ++n;
                }
            }
            if (n) bled[static_cast<size_t>(y) * ow + x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
    SDL_LockSurface(out);
    for (int y = 0; y < oh; ++y)
        std::memcpy(static_cast<uint8_t*>(out->pixels) + static_cast<size_t>(y) * out->pitch,
                    &bled[static_cast<size_t>(y) * ow], ow * 4u);
    SDL_UnlockSurface(out);
    return out;
}

}  // namespace render
}  // namespace platform
