#pragma once

// Room codes on a relay: six characters from an alphabet without look-alikes (no 0/O, 1/I/L), so that a code read
// out over the phone or copied from a screen is typed right. 31^6, about 887 million codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

constexpr std::string_view kRoomAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr std::size_t kRoomCodeLength = 6;

// A new code from a source of random numbers of the caller's (the relay's own generator), one call a character;
// the high bits of each number pick it, so that a generator weak in its low bits still spreads the codes.
std::string makeRoomCode(std::uint64_t (*random)());
// The code a player typed, made canonical: upper case, spaces and dashes dropped ("kx7-m2p" is "KX7M2P"). A
// character outside the alphabet, look-alikes included (0, O, 1, I, L), makes it nullopt rather than a guess at
// another room; so does a length other than six.
std::optional<std::string> normaliseRoomCode(std::string_view typed);
bool isRoomCode(std::string_view code);

}  // namespace net
