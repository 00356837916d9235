#pragma once

// Picture files that are not what they say, made byte by byte at run time: a PNG whose chunk runs past the end of
// the file, headers that claim pictures far larger than their files, a JPEG patched to a larger size, a file of
// another kind under a picture's name. Each is a few dozen bytes, and nothing in it costs much to decode, so that
// a decoder that wrongly takes one up fails a test at once rather than eating the machine.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace crafted {

inline std::string bigEndian32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline uint32_t crc32(const std::string& bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

// A PNG chunk: its length, type, data and checksum.
inline std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian32(static_cast<uint32_t>(data.size())) + type + data + bigEndian32(crc32(type + data));
}

inline const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

inline std::string ihdr(uint32_t w, uint32_t h, int depth = 8, int colour = 6) {
    return chunk("IHDR", bigEndian32(w) + bigEndian32(h) + std::string{static_cast<char>(depth), static_cast<char>(colour),
                                                                         0, 0, 0});
}

// 45 bytes: a 9 x 4 header, then a gAMA chunk whose length (16 MB) points far past the end of the file.
inline std::string chunkPastTheEnd() {
    return kPngSignature + ihdr(9, 4) + bigEndian32(0x01000004) + "gAMA" + std::string("\0\0\xb1\x8f", 4);
}

// 68 bytes: a header that claims w x h, and image data that starts as a real one would (a zlib stream whose first,
// stored block holds four bytes of the first row) and stops there.
inline std::string pngClaiming(uint32_t w, uint32_t h, int depth = 8, int colour = 6) {
    const std::string data = std::string("\x78\x01\x00\x04\x00\xfb\xff", 7) + std::string(4, '\0');
    return kPngSignature + ihdr(w, h, depth, colour) + chunk("IDAT", data) + chunk("IEND", "");
}

// A real PNG of w x h pixels of one colour, written by SDL_image.
inline std::string realPng(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
    std::string bytes(1 << 20, '\0');
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    IMG_SavePNG_RW(s, rw, 0);
    bytes.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return bytes;
}

// A real JPEG of 16 x 16 pixels whose frame header is then patched to say w x h (about 300 bytes).
inline std::string jpegClaiming(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 40, 120, 200));
    std::string bytes(1 << 16, '\0');
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    IMG_SaveJPG_RW(s, rw, 0, 50);
    bytes.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    const size_t sof = bytes.find("\xff\xc0");
    if (sof != std::string::npos && sof + 9 <= bytes.size()) {
        bytes[sof + 5] = static_cast<char>(h >> 8), bytes[sof + 6] = static_cast<char>(h);
        bytes[sof + 7] = static_cast<char>(w >> 8), bytes[sof + 8] = static_cast<char>(w);
    }
    return bytes;
}

// 68 bytes: the start of a GIMP XCF file (its signature, a 16 x 16 canvas, and offsets to nothing).
inline std::string gimpXcf() {
    std::string x("gimp xcf v011", 13);
    x += '\0';
    x += bigEndian32(16) + bigEndian32(16) + bigEndian32(0);
    x += bigEndian32(100) + bigEndian32(0x7fffffff) + bigEndian32(0);
    x.resize(68, '\xff');
    return x;
}

// A Windows bitmap, which SDL_image decodes as readily as a PNG.
inline std::string bitmap(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(s, nullptr, 0);
    std::string bytes(1 << 16, '\0');
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_SaveBMP_RW(s, rw, 0);
    bytes.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return bytes;
}

inline void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace crafted
