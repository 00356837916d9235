/*
 * Copies an offscreen render into a Pixmap and saves a Pixmap as a PNG. Saving wraps the pixels in
 * an SDL surface, encodes it through a stream that fills a byte vector, and passes the finished
 * bytes to replaceFile.
 */
#include "platform/Pixmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <vector>

#include "platform/internal/FileReplace.h"
#include "platform/internal/OffscreenRenderer.h"

namespace platform {

Pixmap renderOffscreen(const View& root, int scale) {
    Pixmap out;
    // The renderer keeps this surface and reuses it at the next call for that scale, so its pixels
    // are copied out and it is not freed here.
    SDL_Surface* s = render::drawOffscreen(root, scale);
    if (!s) return out;
    out.width = s->w;
    out.height = s->h;
    out.pixels.resize(static_cast<size_t>(s->w) * s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // The pitch counts bytes and may exceed four times the width, so rows are stepped in bytes
        // before the cast.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                static_cast<size_t>(y) * s->pitch);
        uint32_t* dst = &out.pixels[static_cast<size_t>(y) * s->w];
        // Moves alpha from the top byte to the bottom: ARGB 0xFF102030 becomes RGBA 0x102030FF.
        for (int x = 0; x < s->w; ++x) dst[x] = (row[x] << 8) | (row[x] >> 24);
    }
    SDL_UnlockSurface(s);
    return out;
}

namespace {

// An SDL stream that only grows a byte buffer, so that the picture is encoded whole in memory and then written
// with every write checked, whole or not at all: SDL's own file stream loses the last buffered bytes without a
// word when the disk is full.
Sint64 bufferSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<std::vector<char>*>(rw->hidden.unknown.data1)->size()); }
// Ignores the position asked for and reports the end, which suits only an encoder that writes
// straight through.
Sint64 bufferSeek(SDL_RWops* rw, Sint64, int) { return bufferSize(rw); }
size_t bufferRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t bufferWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* bytes = static_cast<std::vector<char>*>(rw->hidden.unknown.data1);
    const char* from = static_cast<const char*>(data);
    bytes->insert(bytes->end(), from, from + size * count);
    // SDL expects the number of objects written, not bytes.
    return count;
}
int bufferClose(SDL_RWops* rw) {
    // Frees the stream alone; the vector belongs to savePNG, which reads it after the close.
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

bool Pixmap::savePNG(const std::string& path, std::string* why) const {
    std::string reason;
    const bool saved = [&] {
        if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) {
            reason = "no picture";
            return false;
        }
        // The surface borrows the pixels without copying, so they must outlive it.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height,
                                                            32, width * 4, SDL_PIXELFORMAT_RGBA8888);
        if (!s) {
            reason = "out of memory";
            return false;
        }
        std::vector<char> bytes;
        SDL_RWops* rw = SDL_AllocRW();
        bool encoded = false;
        if (rw) {
            rw->size = bufferSize;
            rw->seek = bufferSeek;
            rw->read = bufferRead;
            rw->write = bufferWrite;
            rw->close = bufferClose;
            rw->hidden.unknown.data1 = &bytes;
            // The 1 makes SDL_image close the stream through bufferClose.
            encoded = IMG_SavePNG_RW(s, rw, 1) == 0;
        }
        SDL_FreeSurface(s);
        if (!encoded || bytes.empty()) {
            reason = "cannot be encoded";
            return false;
        }
        return replaceFile(path, bytes.data(), bytes.size(), reason);
    }();
    if (!saved && why) *why = reason;
    return saved;
}

}  // namespace platform
