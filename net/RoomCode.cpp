#include "net/RoomCode.h"

namespace net {

std::string makeRoomCode(std::uint64_t (*random)()) {
    std::string code;
    code.reserve(kRoomCodeLength);
    for (std::size_t i = 0; i < kRoomCodeLength; ++i) {
        // The top 32 bits scaled to the alphabet: free of the low bits a plain generator repeats, and as even as
        // 2^32 allows.
        const std::uint64_t high = random() >> 32;
        code += kRoomAlphabet[static_cast<std::size_t>((high * kRoomAlphabet.size()) >> 32)];
    }
    return code;
}

std::optional<std::string> normaliseRoomCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (kRoomAlphabet.find(c) == std::string_view::npos || code.size() == kRoomCodeLength) return std::nullopt;
        code += c;
    }
    if (code.size() != kRoomCodeLength) return std::nullopt;
    return code;
}

bool isRoomCode(std::string_view code) {
    if (code.size() != kRoomCodeLength) return false;
    for (char c : code)
        if (kRoomAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

}  // namespace net
