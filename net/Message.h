#pragma once

// The game's messages between two players, as they travel: one WebSocket text frame each, a type word and then
// `key=value` fields separated by single spaces ("release seq=7 shot=3 player=0 power=212.5 angle=3.9269908").
// docs/PROTOCOL.md describes every message. Everything decoded comes from the other side of a network and is
// checked here, before the game sees it: the size, every field's presence, syntax and range, finite numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace net {

// The protocol's own number: two games whose numbers differ cannot play each other.
constexpr int kProtocolVersion = 1;
// The largest message either side sends or accepts; the transport refuses larger frames before they are read.
constexpr std::size_t kMaxMessageBytes = 512;
// The largest WebSocket frame the game's links and the relay take in (a message, or the relay's own words).
constexpr std::size_t kMaxFrameBytes = 4096;

// Opens every connection, both ways. `token` identifies this player's seat in the match for a reconnection;
// `received` counts the reliable messages this side has taken from the other (for the replay after a reconnection).
struct Hello {
    int protocol = kProtocolVersion;
    std::string version;  // the game's version, "1.0.0": letters, digits, '.', '-', '+', at most 32
    std::string role;     // "host" or "guest"
    std::string token;    // 32 lowercase hex digits
    bool resume = false;  // a reconnection into a match already under way
    std::uint32_t received = 0;
    friend bool operator==(const Hello&, const Hello&) = default;
};
// The host's choice of match (sent once, after the hellos).
struct Setup {
    std::uint32_t seq = 0;
    std::uint64_t seed = 0;
    std::string mode = "two";  // "two" only, for now
    int first = 0;             // the player id that shoots first (0 or 1)
    friend bool operator==(const Setup&, const Setup&) = default;
};
// The figure's aim while its player draws the bow: at most 20 a second, not kept for a replay.
struct Aim {
    int player = 0;
    float power = 0;  // 0 to 300
    float angle = 0;  // radians, as the figure takes it: -8 to 8 (a shot is pi/2 to 5pi/2)
    friend bool operator==(const Aim&, const Aim&) = default;
};
// The arrow loosed: the angle and power exactly as the figure took them, the power as the figure keeps it (half
// again the drag's, 412.5 for a crossbow: 0 to 450). `shot` counts the match's shots from 1.
struct Release {
    std::uint32_t seq = 0;
    std::uint32_t shot = 0;
    int player = 0;
    float power = 0;
    float angle = 0;
    friend bool operator==(const Release&, const Release&) = default;
};
// A player changed what shows on the other side too.
struct OptionsChange {
    std::uint32_t seq = 0;
    int player = 0;
    std::string bow;    // "bow" or "crossbow"
    std::string color;  // one of the five colour names
    friend bool operator==(const OptionsChange&, const OptionsChange&) = default;
};
// After a shot came to rest: this side's digest of the match.
struct Digest {
    std::uint32_t seq = 0;
    std::uint32_t shot = 0;
    std::uint64_t value = 0;  // travels as 16 hex digits
    friend bool operator==(const Digest&, const Digest&) = default;
};
// This side leaves the match, or drops the other for a reason; the connection closes after it.
struct Leave {
    std::uint32_t seq = 0;
    std::string reason;  // a word of [a-z-], at most 32: "left", "version", "protocol", "flood", "out-of-step", ...
    friend bool operator==(const Leave&, const Leave&) = default;
};
struct Ping {
    std::uint32_t n = 0;
    friend bool operator==(const Ping&, const Ping&) = default;
};
struct Pong {
    std::uint32_t n = 0;
    friend bool operator==(const Pong&, const Pong&) = default;
};

// Messages compare field by field (floats as numbers, so -0 equals 0: a test of the bits compares the frames).
using Message = std::variant<Hello, Setup, Aim, Release, OptionsChange, Digest, Leave, Ping, Pong>;

// The type word of each message, as it starts the frame.
std::string_view typeName(const Message& message);

// The frame for a message, its fields in the order docs/PROTOCOL.md lists them. Floats are written in the fewest
// digits that read back bit for bit, the same in every locale. The fields are written as they are: a message
// decode would refuse (a role of "king") makes a frame the other side refuses.
std::string encode(const Message& message);

// The message a frame holds, or nullopt with a short reason in `why` ("unknown type 'x'", "power 'nan' is not a
// number from 0 to 300", "frame of 900 bytes is larger than 512"). Unknown keys are refused too: both sides of a
// protocol version send the same fields.
std::optional<Message> decode(std::string_view frame, std::string& why);

}  // namespace net
