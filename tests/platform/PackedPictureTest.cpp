// A backdrop kept compressed gives back exactly the texels its surface held, for any part a tile may ask for.

#include "platform/internal/PackedPicture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using platform::render::PackedPicture;

namespace {

constexpr int kBorder = 1;

struct Surface {
    SDL_Surface* s = nullptr;
    Surface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    uint32_t& at(int x, int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
    }
};

// A bordered opaque picture: noise inside (which packs badly, so every block holds real bytes) or a smooth
// gradient, and a transparent border holding colours of its own, as a picture's border does.
void fill(Surface& p, bool noise) {
    std::mt19937 random(7);
    for (int y = 0; y < p.s->h; ++y)
        for (int x = 0; x < p.s->w; ++x) {
            const bool inside = y >= kBorder && y < p.s->h - kBorder && x >= kBorder && x < p.s->w - kBorder;
            const uint32_t rgb = noise ? random() & 0xffffffu
                                       : uint32_t(x * 255 / p.s->w) << 16 | uint32_t(y * 255 / p.s->h) << 8 | 90u;
            p.at(x, y) = (inside ? 0xff000000u : 0u) | rgb;
        }
}

TEST(PackedPictureTest, PartsComeBackAsTheSurfaceHeldThem) {
    // Sizes that end in part blocks both ways, and parts at the corners, across block edges and whole.
    const int columns = PackedPicture::kBlockColumns, rows = PackedPicture::kBlockRows;
    Surface p(2 * columns + 37, 3 * rows + 5);
    fill(p, true);
    const auto packed = PackedPicture::pack(p.s, kBorder);
    ASSERT_TRUE(packed);
    const int w = p.s->w, h = p.s->h;
    const SDL_Rect parts[] = {{0, 0, w, h},
                              {0, 0, 1, 1},
                              {w - 1, h - 1, 1, 1},
                              {columns - 3, rows - 2, 7, 5},
                              {5, rows + 3, w - 10, 2 * rows},
                              {w - 40, 0, 40, h},
                              {100, 10, 159, 3}};
    for (const SDL_Rect& part : parts) {
        const int pitch = part.w + 3;  // a pitch wider than the part, as a scratch may have
        std::vector<uint32_t> got(static_cast<size_t>(pitch) * part.h, 0xdeadbeefu);
        ASSERT_TRUE(packed->read(part, got.data(), pitch));
        int wrong = 0;
        for (int y = 0; y < part.h; ++y)
            for (int x = 0; x < pitch; ++x) {
                const uint32_t want = x < part.w ? p.at(part.x + x, part.y + y) : 0xdeadbeefu;
                wrong += got[static_cast<size_t>(y) * pitch + x] != want;
            }
        EXPECT_EQ(wrong, 0) << "part " << part.x << "," << part.y << " " << part.w << "x" << part.h;
    }
}

TEST(PackedPictureTest, KeepsOnlyPicturesItCanGiveBack) {
    // The alpha is not kept: a picture whose inside is not wholly opaque, or whose border shows, stays a
    // texture of its own.
    Surface soft(40, 30), showingBorder(40, 30), other(40, 30);
    fill(soft, false);
    fill(showingBorder, false);
    fill(other, false);
    soft.at(20, 15) = 0x80123456u;
    showingBorder.at(0, 10) |= 0xff000000u;
    EXPECT_FALSE(PackedPicture::pack(soft.s, kBorder));
    EXPECT_FALSE(PackedPicture::pack(showingBorder.s, kBorder));
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(other.s, SDL_PIXELFORMAT_RGBA8888, 0);
    EXPECT_FALSE(PackedPicture::pack(rgba, kBorder)) << "a picture in another pixel format";
    SDL_FreeSurface(rgba);

    const auto packed = PackedPicture::pack(other.s, kBorder);
    ASSERT_TRUE(packed);
    uint32_t scratch[2] = {};
    EXPECT_FALSE(packed->read({39, 0, 2, 1}, scratch, 2)) << "a part past the picture's edge";
    EXPECT_FALSE(packed->read({-1, 0, 1, 1}, scratch, 1));
}

TEST(PackedPictureTest, ASmoothBackdropTakesAFractionOfItsTexels) {
    // What the packing is for: the sky at scale 3 is 1442 by 2276 texels, 13 MB as a texture.
    Surface sky(1442, 2276);
    fill(sky, false);
    const auto packed = PackedPicture::pack(sky.s, kBorder);
    ASSERT_TRUE(packed);
    EXPECT_LT(packed->bytes(), size_t(1442) * 2276 * 4 / 20);
}

}  // namespace
