/*
 * Holds an ARGB picture as separately LZ4-compressed blocks, so that a part of it can be read
 * without unpacking the rest. Only three colour bytes a pixel are stored: pack accepts a picture
 * only when its alpha is 0 in the border and 255 inside it, and read puts that alpha back from the
 * pixel's position. pack appends the blocks row by row to data_ and notes the offset and size of
 * each in blocks_; read finds them again by the same order.
 */
#include "platform/internal/PackedPicture.h"

#include <lz4.h>

#include <algorithm>
#include <limits>

namespace platform::render {

// The block counts are rounded up, so that partial blocks cover the right and bottom edges: if
// blocks were 64 wide, a width of 130 would need 3 columns.
PackedPicture::PackedPicture(int width, int height, int border)
    : width_(width),
      height_(height),
      border_(border),
      columns_((width + kBlockColumns - 1) / kBlockColumns),
      rows_((height + kBlockRows - 1) / kBlockRows) {}

std::unique_ptr<PackedPicture> PackedPicture::pack(SDL_Surface* picture, int border) {
    if (!picture || picture->format->format != SDL_PIXELFORMAT_ARGB8888 || picture->w <= 2 * border ||
        picture->h <= 2 * border)
        return nullptr;
    std::unique_ptr<PackedPicture> packed(new PackedPicture(picture->w, picture->h, border));
    if (SDL_LockSurface(picture) != 0) return nullptr;
    const int w = picture->w, h = picture->h;
    // Checked while packing: a picture that does not follow the two alpha rules would not come back as it was.
    bool follows = true;
    std::vector<uint8_t> block(static_cast<size_t>(kBlockRows) * kBlockColumns * 3);
    // Room for the worst case of a full block, so that even pixels that do not compress fit.
    std::vector<char> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(block.size()))));
    packed->blocks_.reserve(static_cast<size_t>(packed->columns_) * packed->rows_);
    for (int by = 0; follows && by < packed->rows_; ++by) {
        for (int bx = 0; follows && bx < packed->columns_; ++bx) {
            const int x0 = bx * kBlockColumns, y0 = by * kBlockRows;
            const int bw = std::min(kBlockColumns, w - x0), bh = std::min(kBlockRows, h - y0);
            uint8_t* to = block.data();
            for (int y = y0; y < y0 + bh; ++y) {
                const auto* bytes = static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch;
                const auto* row = reinterpret_cast<const uint32_t*>(bytes);
                const bool borderRow = y < border || y >= h - border;
                for (int x = x0; x < x0 + bw; ++x) {
                    const uint32_t p = row[x];
                    const bool inside = !borderRow && x >= border && x < w - border;
                    // One wrong pixel is enough to refuse the picture: this block is finished,
                    // then the conditions of both loops stop the packing.
                    if ((p >> 24) != (inside ? 0xffu : 0u)) follows = false;
                    *to++ = static_cast<uint8_t>(p >> 16);
                    *to++ = static_cast<uint8_t>(p >> 8);
                    *to++ = static_cast<uint8_t>(p);
                }
            }
            const int size = LZ4_compress_default(reinterpret_cast<const char*>(block.data()), out.data(),
                                                  static_cast<int>(to - block.data()), static_cast<int>(out.size()));
            // Offsets are kept in 32 bits, so the data must not outgrow them. The break leaves
            // only the inner loop; follows ends the outer one, and the surface is still unlocked
            // below.
            if (size <= 0 || packed->data_.size() + static_cast<size_t>(size) > std::numeric_limits<uint32_t>::max()) {
                follows = false;
                break;
            }
            // Noted before the bytes are appended, while the size of data_ is still this block's
            // offset.
            packed->blocks_.push_back({static_cast<uint32_t>(packed->data_.size()), static_cast<uint32_t>(size)});
            packed->data_.insert(packed->data_.end(), out.data(), out.data() + size);
        }
    }
    SDL_UnlockSurface(picture);
    if (!follows) return nullptr;
    packed->data_.shrink_to_fit();
    return packed;
}

// The pitch counts pixels, not bytes as a surface's does, and `to` receives the part's top left
// pixel. When a block fails to unpack, the blocks before it have already been written to `to`.
bool PackedPicture::read(const SDL_Rect& part, uint32_t* to, int pitch) const {
    if (part.x < 0 || part.y < 0 || part.w <= 0 || part.h <= 0 || part.x + part.w > width_ ||
        part.y + part.h > height_)
        return false;
    scratch_.resize(static_cast<size_t>(kBlockRows) * kBlockColumns * 3);
    const int bx0 = part.x / kBlockColumns, bx1 = (part.x + part.w - 1) / kBlockColumns;
    const int by0 = part.y / kBlockRows, by1 = (part.y + part.h - 1) / kBlockRows;
    for (int by = by0; by <= by1; ++by) {
        for (int bx = bx0; bx <= bx1; ++bx) {
            const Block& b = blocks_[static_cast<size_t>(by) * columns_ + bx];
            const int x0 = bx * kBlockColumns, y0 = by * kBlockRows;
            const int bw = std::min(kBlockColumns, width_ - x0), bh = std::min(kBlockRows, height_ - y0);
            // Only the rows of the block that the part reaches are unpacked: the block's bytes run row by row.
            const int last = std::min(y0 + bh, part.y + part.h) - y0;
            // A part that ends 6 rows into a block 64 wide would need 6 * 64 * 3 = 1152 bytes.
            const int wanted = last * bw * 3;
            char* unpacked = reinterpret_cast<char*>(scratch_.data());
            const int got = LZ4_decompress_safe_partial(data_.data() + b.offset, unpacked, static_cast<int>(b.size),
                                                        wanted, static_cast<int>(scratch_.size()));
            if (got < wanted) return false;
            const int cx0 = std::max(part.x, x0), cx1 = std::min(part.x + part.w, x0 + bw);
            const int cy0 = std::max(part.y, y0), cy1 = y0 + last;
            for (int y = cy0; y < cy1; ++y) {
                // Rows lie bw pixels apart, not kBlockColumns, since pack writes the narrower edge
                // blocks without padding.
                const uint8_t* from = scratch_.data() + (static_cast<size_t>(y - y0) * bw + (cx0 - x0)) * 3;
                uint32_t* line = to + static_cast<size_t>(y - part.y) * pitch + (cx0 - part.x);
                const bool borderRow = y < border_ || y >= height_ - border_;
                for (int x = cx0; x < cx1; ++x, from += 3) {
                    const bool inside = !borderRow && x >= border_ && x < width_ - border_;
                    *line++ = (inside ? 0xff000000u : 0u) | (uint32_t(from[0]) << 16) | (uint32_t(from[1]) << 8) |
                              from[2];
                }
            }
        }
    }
    return true;
}

}  // namespace platform::render
