// Feeds any bytes to the picture path. The header reader, which sizes every picture without decoding it, must
// agree with what the decoders themselves read of the header on the kind and the size; where it refuses a header
// the decoder would read, the decode must refuse too; and whatever decodes, under the game's bounds, has exactly
// the size the header gave, so that a picture is never drawn at one size and laid out at another.

#include <SDL.h>

#include <cstdint>
#include <string>

#include "fuzz/Require.h"
#include "platform/internal/PictureDecoder.h"

using namespace platform::picture;

namespace {

bool shortLine(const std::string& why) {
    if (why.empty() || why.size() > 200) return false;
    for (unsigned char c : why)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Header ours, theirs;
    std::string why, theirWhy;
    const HeaderResult read = readHeader(data, size, ours, why);
    const HeaderResult decoders = decoderHeader(data, size, theirs, theirWhy);
    if (read == HeaderResult::Refused) REQUIRE(shortLine(why));
    if (read == HeaderResult::Found) {
        REQUIRE(ours.width >= 1 && ours.height >= 1 && ours.width <= kLargestSide && ours.height <= kLargestSide);
    }
    if (read == HeaderResult::Found && decoders == HeaderResult::Found) {
        REQUIRE(ours.kind == theirs.kind);
        REQUIRE(ours.width == theirs.width && ours.height == theirs.height);
    }
    if (read != HeaderResult::Found && decoders == HeaderResult::Found) {
        // A header the game refuses is never decoded; the decoders, given it anyway, must refuse it too.
        std::string decodeWhy;
        SDL_Surface* s = decode(data, size, theirs, decodeWhy);
        REQUIRE(s == nullptr);
    }
    if (read == HeaderResult::Found) {
        std::string decodeWhy;
        SDL_Surface* s = decode(data, size, ours, decodeWhy);
        if (s) {
            REQUIRE(decoders == HeaderResult::Found);
            REQUIRE(s->w == ours.width && s->h == ours.height);
            const Uint32 format = s->format->format;
            REQUIRE(format == SDL_PIXELFORMAT_RGBA32 || format == SDL_PIXELFORMAT_RGB24 || format == SDL_PIXELFORMAT_ARGB8888);
            SDL_FreeSurface(s);
        } else {
            REQUIRE(shortLine(decodeWhy));
        }
    }
    return 0;
}
