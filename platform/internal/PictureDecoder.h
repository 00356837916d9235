#pragma once

// The game's two kinds of picture file, PNG and JPEG, told apart by their first bytes (never by their name), read
// with bounds: the resource folder is the user's to choose, so a file may be anything, and whatever it says of
// itself is checked before a pixel is decoded. PNG files are decoded by libspng and JPEG files by libjpeg-turbo's
// own interface, each from the file's bytes in memory; any other file is refused, and no loader that tries every
// format it knows ever sees it.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::picture {

// The largest picture decoded, on each side: the largest the game ships is 2880 x 915 pixels (the ground at 3x),
// so this leaves room for larger art while keeping a decoded picture under 64 MB (4096 x 4096 x 4 bytes).
constexpr int kLargestSide = 4096;
// The largest file read: the largest the game ships is about 240 KB.
constexpr size_t kLargestFileBytes = 16u << 20;
// The window's icon is handed to the window system whole, which takes far less than a backdrop.
constexpr int kLargestIconSide = 512;

enum class Kind { Png, Jpeg };

struct Header {
    Kind kind = Kind::Png;
    int width = 0;
    int height = 0;
};

enum class HeaderResult {
    Found,     // `header` holds the file's kind and size, within kLargestSide
    Refused,   // not a PNG or JPEG, a header that is not valid, or a picture larger than the bound; `why` says which
    CutShort,  // a JPEG whose frame header lies past the bytes given: more of the file is needed
};

// Reads a PNG's or JPEG's kind and pixel size from the first bytes of its file, decoding nothing.
HeaderResult readHeader(const uint8_t* data, size_t size, Header& header, std::string& why);

// The same from a file, reading only as much of it as its header takes. False, with `why`, for anything the
// decoder would not be given: a file that is not a regular file, too large, or whose header is refused.
bool readFileHeader(const std::string& file, Header& header, std::string& why);

// Reads a whole regular file of at most kLargestFileBytes, without blocking on anything that is not a file.
bool readFile(const std::string& file, std::vector<uint8_t>& bytes, std::string& why);

// Decodes a PNG or JPEG from its bytes into a new surface (RGB24 for a JPEG or an opaque truecolour PNG, RGBA32
// for any other: the least memory that holds it) of exactly `expected`'s size (which readHeader
// gave, bounded), or null with `why`. A file that is cut short, lies about its chunks, or is larger or of another
// size than its header said is refused whole, never drawn in part.
SDL_Surface* decode(const uint8_t* data, size_t size, const Header& expected, std::string& why);

// readFile, readHeader and decode together, with a bound of the caller's on each side (the icon's is smaller), and
// when `width` and `height` are given, the one size the picture must have.
SDL_Surface* loadFile(const std::string& file, std::string& why, int width = 0, int height = 0,
                      int largestSide = kLargestSide);

// What the decoders themselves read of the header, with the same bounds: the fuzz target holds readHeader to it.
HeaderResult decoderHeader(const uint8_t* data, size_t size, Header& header, std::string& why);

}  // namespace platform::picture
