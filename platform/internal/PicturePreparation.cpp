#include "platform/internal/PicturePreparation.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace render {

SDL_Surface* preparePicture(SDL_Surface* source) {
    if (!source) return nullptr;
    const int w = source->w, h = source->h;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w + 2 * kBorder, h + 2 * kBorder, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    std::memset(out->pixels, 0, static_cast<size_t>(out->pitch) * static_cast<size_t>(out->h));
    // The picture goes straight into the bordered surface, converted on the way: a large backdrop is then held
    // twice at most while it is prepared, the decoded file and this. A colour-keyed picture is converted first,
    // since a blit would leave its keyed pixels out rather than make them transparent.
    SDL_Rect at{kBorder, kBorder, w, h};
    SDL_Surface* keyed = nullptr;
    if (SDL_HasColorKey(source)) {
        keyed = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!keyed) {
            SDL_FreeSurface(out);
            return nullptr;
        }
    }
    SDL_Surface* from = keyed ? keyed : source;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(from, &mode);
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    const int status = SDL_BlitSurface(from, nullptr, out, &at);
    SDL_SetSurfaceBlendMode(from, mode);
    if (keyed) SDL_FreeSurface(keyed);
    if (status != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }

    // Fully transparent pixels take the average colour of their visible neighbours, so that a renderer blending
    // neighbouring texels mixes in the edge's own colour rather than black. Done in place: a pixel it colours
    // stays fully transparent, so it is never taken for a visible neighbour of another.
    const int ow = out->w, oh = out->h;
    SDL_LockSurface(out);
    auto row = [out](int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + static_cast<size_t>(y) * out->pitch);
    };
    for (int y = 0; y < oh; ++y) {
        uint32_t* line = row(y);
        for (int x = 0; x < ow; ++x) {
            if (line[x] >> 24) continue;
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const int ny = y + dy;
                if (ny < 0 || ny >= oh) continue;
                const uint32_t* near = row(ny);
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    if (nx < 0 || nx >= ow) continue;
                    const uint32_t p = near[nx];
                    if (!(p >> 24)) continue;
                    r += (p >> 16) & 0xff;
                    g += (p >> 8) & 0xff;
                    b += p & 0xff;
                    ++n;
                }
            }
            if (n) line[x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
    SDL_UnlockSurface(out);
    return out;
}

}  // namespace render
}  // namespace platform
