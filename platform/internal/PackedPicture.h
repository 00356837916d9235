#pragma once

// An opaque backdrop that only kept tiles draw is needed a tile's worth at a time: a tile reads the part of the
// picture under it once and keeps its own texels. The picture itself is kept compressed, in blocks of rows and
// columns each packed on its own, so that a part comes back by unpacking only the blocks under it. The game's
// backdrops are smooth, stretched pictures: at scale 3 the sky's 13 MB of texels pack into 0.25 MB and the
// ground's 10.6 MB into 1.33 MB, and unpacking a tile's blocks costs a fraction of building the tile.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::render {

class PackedPicture {
public:
    static constexpr int kBlockRows = 32;
    static constexpr int kBlockColumns = 128;

    // Packs an ARGB8888 picture whose inside (all but `border` texels around it) is fully opaque and whose
    // border is fully transparent; the alpha is not kept, as those two rules give it back. Null when the surface
    // is not such a picture or packing fails.
    static std::unique_ptr<PackedPicture> pack(SDL_Surface* picture, int border);

    int width() const { return width_; }
    int height() const { return height_; }
    // The bytes the picture is kept in.
    size_t bytes() const { return data_.capacity() + blocks_.capacity() * sizeof(Block); }

    // Writes the ARGB8888 texels of `part` (which must lie within the picture) into `to`, `pitch` texels a row,
    // as the picture's own surface holds them. False if a block does not unpack (never, short of a fault).
    bool read(const SDL_Rect& part, uint32_t* to, int pitch) const;

private:
    struct Block {
        uint32_t offset = 0;  // where its packed bytes start in data_
        uint32_t size = 0;
    };

    PackedPicture(int width, int height, int border);

    int width_ = 0, height_ = 0, border_ = 0;
    int columns_ = 0, rows_ = 0;  // blocks across and down
    std::vector<Block> blocks_;   // row by row
    std::vector<char> data_;
    mutable std::vector<uint8_t> scratch_;  // one unpacked block
};

}  // namespace platform::render
