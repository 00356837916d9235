#include "platform/internal/PictureDecoder.h"

#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::picture {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The bytes of a PNG up to the end of its IHDR chunk's checksum.
constexpr size_t kPngHeaderBytes = 8 + 8 + 13 + 4;
// What is read of a file to find its header: a PNG's is in its first 33 bytes and a JPEG's frame header comes after
// its tables, under a kilobyte in the game's own; a file whose frame header comes later is read whole.
constexpr size_t kHeadBytes = 4u << 10;

uint32_t bigEndian(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

uint32_t crc32(const uint8_t* p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

std::string sizeText(uint32_t w, uint32_t h) { return std::to_string(w) + " x " + std::to_string(h); }

bool withinBound(uint32_t w, uint32_t h, std::string& why) {
    if (w <= static_cast<uint32_t>(kLargestSide) && h <= static_cast<uint32_t>(kLargestSide)) return true;
    why = "it is " + sizeText(w, h) + " pixels, larger than the " + sizeText(kLargestSide, kLargestSide) +
          " the game decodes";
    return false;
}

// The IHDR chunk, checked as strictly as the PNG decoder checks it: its checksum, and every field's value.
HeaderResult pngHeader(const uint8_t* data, size_t size, Header& header, std::string& why) {
    if (size < kPngHeaderBytes) {
        why = "a PNG cut short in its header";
        return HeaderResult::Refused;
    }
    if (bigEndian(data + 8, 4) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        why = "a PNG that does not start with its header chunk";
        return HeaderResult::Refused;
    }
    if (crc32(data + 12, 4 + 13) != bigEndian(data + 29, 4)) {
        why = "a PNG whose header chunk fails its checksum";
        return HeaderResult::Refused;
    }
    const uint8_t* f = data + 16;
    const uint32_t w = bigEndian(f, 4), h = bigEndian(f + 4, 4);
    const int depth = f[8], colour = f[9];
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
        why = "a PNG whose header gives no valid size";
        return HeaderResult::Refused;
    }
    if (!withinBound(w, h, why)) return HeaderResult::Refused;
    bool depthFits = false;
    switch (colour) {
        case 0: depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
        case 3: depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
        case 2: case 4: case 6: depthFits = depth == 8 || depth == 16; break;
        default: break;
    }
    if (!depthFits || f[10] != 0 || f[11] != 0 || f[12] > 1) {
        why = "a PNG whose header has a colour type, depth or method that does not exist";
        return HeaderResult::Refused;
    }
    header = {Kind::Png, static_cast<int>(w), static_cast<int>(h)};
    return HeaderResult::Found;
}

// A JPEG's size is in its frame header, after the segments before it, each skipped by its length. Only the frame
// types the decoder reads are taken: baseline, extended and progressive, with Huffman or arithmetic coding, of
// 8-bit samples.
HeaderResult jpegHeader(const uint8_t* data, size_t size, Header& header, std::string& why) {
    size_t at = 2;
    for (;;) {
        if (at >= size) return HeaderResult::CutShort;
        if (data[at] != 0xff) {
            why = "a JPEG with stray bytes between its segments";
            return HeaderResult::Refused;
        }
        while (at < size && data[at] == 0xff) ++at;  // fill bytes before a marker
        if (at >= size) return HeaderResult::CutShort;
        const int marker = data[at++];
        if (marker == 0x00) {
            why = "a JPEG with stray bytes between its segments";
            return HeaderResult::Refused;
        }
        // The markers that stand alone, without a length.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda) {
            why = "a JPEG with no frame header before its image data";
            return HeaderResult::Refused;
        }
        if (at + 2 > size) return HeaderResult::CutShort;
        // A segment's length counts its own two bytes; one that says less is taken, as the decoder takes it, for
        // those two bytes alone.
        const size_t length = std::max<size_t>(2, bigEndian(data + at, 2));
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (!frame) {
            at += length;
            continue;
        }
        if (marker != 0xc0 && marker != 0xc1 && marker != 0xc2 && marker != 0xc9 && marker != 0xca) {
            why = "a kind of JPEG (lossless or hierarchical) the game does not decode";
            return HeaderResult::Refused;
        }
        if (at + 8 > size) return HeaderResult::CutShort;
        const uint8_t* f = data + at + 2;
        const int precision = f[0];
        const uint32_t h = bigEndian(f + 1, 2), w = bigEndian(f + 3, 2);
        const int components = f[5];
        if (precision != 8) {
            why = "a JPEG of " + std::to_string(precision) + "-bit samples, which the game does not decode";
            return HeaderResult::Refused;
        }
        if (w == 0 || h == 0 || components == 0 || components > 10 ||
            length != 8 + 3 * static_cast<size_t>(components)) {
            why = "a JPEG whose frame header gives no valid size";
            return HeaderResult::Refused;
        }
        if (!withinBound(w, h, why)) return HeaderResult::Refused;
        header = {Kind::Jpeg, static_cast<int>(w), static_cast<int>(h)};
        return HeaderResult::Found;
    }
}

// A descriptor of a regular file, opened without blocking (a FIFO or a device under a picture's name would wait
// for ever), with its size; -1 with `why` otherwise.
int openPictureFile(const std::string& file, off_t& size, std::string& why) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return -1;
    }
    if (static_cast<unsigned long long>(st.st_size) > kLargestFileBytes) {
        why = "a file of " + std::to_string(st.st_size) + " bytes, larger than the " +
              std::to_string(kLargestFileBytes >> 20) + " MB the game reads";
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

// Reads up to `most` bytes from the start; fewer only at the end of the file.
bool readUpTo(int fd, size_t most, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.resize(most);
    size_t got = 0;
    while (got < most) {
        const ssize_t n = ::pread(fd, bytes.data() + got, most - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return true;
}

SDL_Surface* newSurface(int w, int h, std::string& why) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) why = SDL_GetError();
    return s;
}

struct SpngContext {
    // The checksum of each chunk is checked, which covers every byte of the compressed pixels; the stream's own
    // Adler-32 over the decompressed bytes would check them a second time, and costs a sixth of the decode.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
    SpngContext(const uint8_t* data, size_t size) {
        if (!ctx) return;
        // Each chunk and all the ancillary chunks kept are bounded, as the pixels are: a chunk's length that
        // points past the end of the file is an error here, never a wait for more.
        spng_set_image_limits(ctx, kLargestSide, kLargestSide);
        spng_set_chunk_limits(ctx, 1u << 20, 4u << 20);
        spng_set_png_buffer(ctx, data, size);
    }
    ~SpngContext() { spng_ctx_free(ctx); }
};

struct Turbo {
    tjhandle handle = tjInitDecompress();
    ~Turbo() {
        if (handle) tjDestroy(handle);
    }
};

bool samePicture(const Header& got, const Header& expected, std::string& why) {
    if (got.kind == expected.kind && got.width == expected.width && got.height == expected.height) return true;
    why = "its decoder reads a size of " + sizeText(got.width, got.height) + " where its header said " +
          sizeText(expected.width, expected.height);
    return false;
}

}  // namespace

HeaderResult readHeader(const uint8_t* data, size_t size, Header& header, std::string& why) {
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return pngHeader(data, size, header, why);
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return jpegHeader(data, size, header, why);
    why = "neither a PNG nor a JPEG";
    return HeaderResult::Refused;
}

bool readFileHeader(const std::string& file, Header& header, std::string& why) {
    off_t size = 0;
    const int fd = openPictureFile(file, size, why);
    if (fd < 0) return false;
    std::vector<uint8_t> bytes;
    bool ok = readUpTo(fd, std::min(static_cast<size_t>(size), kHeadBytes), bytes, why);
    HeaderResult result = ok ? readHeader(bytes.data(), bytes.size(), header, why) : HeaderResult::Refused;
    if (ok && result == HeaderResult::CutShort && static_cast<size_t>(size) > bytes.size()) {
        ok = readUpTo(fd, static_cast<size_t>(size), bytes, why);
        result = ok ? readHeader(bytes.data(), bytes.size(), header, why) : HeaderResult::Refused;
    }
    ::close(fd);
    if (result == HeaderResult::CutShort) why = "a JPEG cut short before its frame header";
    return ok && result == HeaderResult::Found;
}

bool readFile(const std::string& file, std::vector<uint8_t>& bytes, std::string& why) {
    off_t size = 0;
    const int fd = openPictureFile(file, size, why);
    if (fd < 0) return false;
    const bool ok = readUpTo(fd, static_cast<size_t>(size), bytes, why);
    ::close(fd);
    return ok;
}

HeaderResult decoderHeader(const uint8_t* data, size_t size, Header& header, std::string& why) {
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) {
        SpngContext png(data, size);
        spng_ihdr ihdr{};
        if (!png.ctx) return HeaderResult::Refused;
        if (const int e = spng_get_ihdr(png.ctx, &ihdr)) {
            why = spng_strerror(e);
            return HeaderResult::Refused;
        }
        header = {Kind::Png, static_cast<int>(ihdr.width), static_cast<int>(ihdr.height)};
        return HeaderResult::Found;
    }
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        Turbo tj;
        int w = 0, h = 0, subsampling = 0, colourspace = 0;
        if (!tj.handle ||
            tjDecompressHeader3(tj.handle, data, static_cast<unsigned long>(size), &w, &h, &subsampling, &colourspace) != 0) {
            why = tj.handle ? tjGetErrorStr2(tj.handle) : "no decoder";
            return HeaderResult::Refused;
        }
        if (!withinBound(static_cast<uint32_t>(w), static_cast<uint32_t>(h), why)) return HeaderResult::Refused;
        header = {Kind::Jpeg, w, h};
        return HeaderResult::Found;
    }
    why = "neither a PNG nor a JPEG";
    return HeaderResult::Refused;
}

SDL_Surface* decode(const uint8_t* data, size_t size, const Header& expected, std::string& why) {
    if (expected.width <= 0 || expected.height <= 0 || expected.width > kLargestSide || expected.height > kLargestSide) {
        why = "no size within the bound to decode to";
        return nullptr;
    }
    const int w = expected.width, h = expected.height;
    if (expected.kind == Kind::Png) {
        SpngContext png(data, size);
        if (!png.ctx) {
            why = "no decoder";
            return nullptr;
        }
        spng_ihdr ihdr{};
        size_t bytes = 0;
        int e = spng_get_ihdr(png.ctx, &ihdr);
        if (e == 0 && !samePicture({Kind::Png, static_cast<int>(ihdr.width), static_cast<int>(ihdr.height)}, expected, why))
            return nullptr;
        if (e == 0) e = spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &bytes);
        if (e != 0) {
            why = spng_strerror(e);
            return nullptr;
        }
        // An opaque truecolour picture is decoded as it is stored, three bytes a pixel, which the renderer's
        // preparation widens faster than the decoder does; any other becomes RGBA.
        spng_trns trns{};
        const bool opaqueRgb = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR && ihdr.bit_depth == 8 &&
                               ihdr.interlace_method == SPNG_INTERLACE_NONE && spng_get_trns(png.ctx, &trns) != 0;
        SDL_Surface* s = opaqueRgb ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24) : newSurface(w, h, why);
        if (!s) {
            why = SDL_GetError();
            return nullptr;
        }
        if (opaqueRgb) {
            e = spng_decode_image(png.ctx, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE);
            for (int y = 0; e == 0 && y < h; ++y) {
                e = spng_decode_row(png.ctx, static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                                    static_cast<size_t>(w) * 3);
                if (e == SPNG_EOI && y == h - 1) e = 0;
            }
        } else if (bytes != static_cast<size_t>(s->pitch) * static_cast<size_t>(h)) {
            why = "its rows do not fit the surface";
            SDL_FreeSurface(s);
            return nullptr;
        } else {
            e = spng_decode_image(png.ctx, s->pixels, bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        }
        if (e != 0) {
            why = spng_strerror(e);
            SDL_FreeSurface(s);
            return nullptr;
        }
        return s;
    }
    Turbo tj;
    if (!tj.handle) {
        why = "no decoder";
        return nullptr;
    }
    int jw = 0, jh = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.handle, data, static_cast<unsigned long>(size), &jw, &jh, &subsampling, &colourspace) != 0) {
        why = tjGetErrorStr2(tj.handle);
        return nullptr;
    }
    if (!samePicture({Kind::Jpeg, jw, jh}, expected, why)) return nullptr;
    // Three bytes a pixel, as a JPEG has no alpha: the smallest surface, which the renderer's preparation widens.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) {
        why = SDL_GetError();
        return nullptr;
    }
    const int format = TJPF_RGB;
    // A warning (data cut short, stray bytes) stops the decode rather than leave grey where the picture ends, and
    // a progressive file of more scans than any picture needs is refused rather than decoded for ever.
    if (tjDecompress2(tj.handle, data, static_cast<unsigned long>(size), static_cast<unsigned char*>(s->pixels), w,
                      s->pitch, h, format, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
        why = tjGetErrorStr2(tj.handle);
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

SDL_Surface* loadFile(const std::string& file, std::string& why, int width, int height, int largestSide) {
    std::vector<uint8_t> bytes;
    if (!readFile(file, bytes, why)) return nullptr;
    Header header;
    const HeaderResult found = readHeader(bytes.data(), bytes.size(), header, why);
    if (found == HeaderResult::CutShort) why = "a JPEG cut short before its frame header";
    if (found != HeaderResult::Found) return nullptr;
    if (header.width > largestSide || header.height > largestSide) {
        why = "it is " + sizeText(header.width, header.height) + " pixels, larger than the " +
              sizeText(largestSide, largestSide) + " it may be";
        return nullptr;
    }
    if (width > 0 && height > 0 && (header.width != width || header.height != height)) {
        why = "it is " + sizeText(header.width, header.height) + " pixels where " + sizeText(width, height) +
              " are expected";
        return nullptr;
    }
    return decode(bytes.data(), bytes.size(), header, why);
}

}  // namespace platform::picture
