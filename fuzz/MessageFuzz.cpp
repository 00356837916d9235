// Feeds any bytes to what reads the network and the player's typing: the game's messages, a host's address, a
// relay's URL and a room code. A message that is read writes a frame no larger than the limit, which reads back
// as the very same message, and writes again as the same frame (so floats keep every bit); a refusal says why in
// a short line of printable characters. An address, a URL or a code that is read is one the game can use, and
// what the game writes of it reads back as the same.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/Require.h"
#include "net/Address.h"
#include "net/Message.h"
#include "net/RoomCode.h"

namespace {

bool isShortLine(const std::string& text) {
    if (text.empty() || text.size() > 160) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

bool isHostText(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (unsigned char c : host)
        if (c <= 0x20 || c >= 0x7f || c == '/' || c == '[' || c == ']' || c == '@') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string why;
    const std::optional<net::Message> message = net::decode(bytes, why);
    if (message) {
        const std::string frame = net::encode(*message);
        REQUIRE(frame.size() <= net::kMaxMessageBytes);
        REQUIRE(frame.substr(0, frame.find(' ')) == net::typeName(*message));
        std::string again;
        const std::optional<net::Message> back = net::decode(frame, again);
        REQUIRE(back.has_value());
        REQUIRE(*back == *message);
        REQUIRE(net::encode(*back) == frame);
    } else {
        REQUIRE(isShortLine(why));
    }

    if (const auto endpoint = net::parseEndpoint(bytes)) {
        REQUIRE(isHostText(endpoint->host));
        REQUIRE(endpoint->port != 0);
        // Written back as a player would type it, it reads as the same.
        const bool ipv6 = endpoint->host.find(':') != std::string::npos;
        const std::string typed =
            (ipv6 ? "[" + endpoint->host + "]" : endpoint->host) + ":" + std::to_string(endpoint->port);
        REQUIRE(net::parseEndpoint(typed) == endpoint);
    }

    if (const auto url = net::parseUrl(bytes)) {
        REQUIRE(isHostText(url->endpoint.host));
        REQUIRE(url->endpoint.port != 0);
        REQUIRE(!url->path.empty() && url->path.front() == '/' && url->path.size() <= 128);
        const std::string written = net::formatUrl(*url);
        REQUIRE(net::parseUrl(written) == url);
        REQUIRE(net::formatUrl(*net::parseUrl(written)) == written);
    }

    if (const auto code = net::normaliseRoomCode(bytes)) {
        REQUIRE(net::isRoomCode(*code));
        REQUIRE(net::normaliseRoomCode(*code) == code);
    }
    REQUIRE(!net::isRoomCode(bytes) || net::normaliseRoomCode(bytes) == std::string(bytes));
    return 0;
}
