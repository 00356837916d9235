// What a player types to reach another game: a host's address and port, a relay's URL, a room code. Each is read
// strictly (what is not one is refused, never guessed at), and what the game writes back reads as the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "net/Address.h"
#include "net/RoomCode.h"

namespace {

using net::Endpoint;
using net::Url;

TEST(Endpoint, ReadsHostsAndPortsAndRefusesTheRest) {
    // Sits on both limits of a DNS name: labels of 63 and a total of 63+1+63+1+63+1+61 = 253.
    // Adding a "d" below makes the last label 62, still allowed, so only the total of 254 can
    // refuse it. The case of 64 'a's plus ".org" is short overall, so there only the label's
    // length can.
    const std::string longName = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') +
                                 "." + std::string(61, 'd');  // 253 characters
    const struct {
        std::string text;
        std::optional<Endpoint> endpoint;
    } cases[] = {
        {"192.168.1.20", Endpoint{"192.168.1.20", 47010}},
        {"192.168.1.20:4000", Endpoint{"192.168.1.20", 4000}},
        {"127.0.0.1:65535", Endpoint{"127.0.0.1", 65535}},
        {"[::1]:47010", Endpoint{"::1", 47010}},
        {"[::1]", Endpoint{"::1", 47010}},
        {"::1", Endpoint{"::1", 47010}},
        {"[fe80::1:2]:1", Endpoint{"fe80::1:2", 1}},
        {"[::ffff:10.0.0.1]:80", Endpoint{"::ffff:10.0.0.1", 80}},
        {"kestrin.example.org:4000", Endpoint{"kestrin.example.org", 4000}},
        {"Game-Box", Endpoint{"Game-Box", 47010}},
        {"a1.b-2.c", Endpoint{"a1.b-2.c", 47010}},
        {"x.y2k", Endpoint{"x.y2k", 47010}},
        {longName, Endpoint{longName, 47010}},
        {"", std::nullopt},
        {":4000", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:080", std::nullopt},
        {"host:+80", std::nullopt},
        {"host:80:81", std::nullopt},
        {"host:8o", std::nullopt},
        {"host name", std::nullopt},
        {" host", std::nullopt},
        {"host_name", std::nullopt},
        {"höst", std::nullopt},
        {"-host", std::nullopt},
        {"host-.org", std::nullopt},
        {"host..org", std::nullopt},
        {".host", std::nullopt},
        {"host.", std::nullopt},
        {longName + "d", std::nullopt},
        {std::string(64, 'a') + ".org", std::nullopt},
        {"user@host", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"01.2.3.4", std::nullopt},
        {"10.0.0.1.5", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]4000", std::nullopt},
        {"[::1]:", std::nullopt},
        {"[]:4000", std::nullopt},
        {"[host]:4000", std::nullopt},
        {"[10.0.0.1]:4000", std::nullopt},
        {"[fe80::1%eth0]:4000", std::nullopt},
        {"::1:4000:", std::nullopt},
        {"1:2:3:4:5:6:7:8:9", std::nullopt},
        {std::string("[::1\0]:4000", 11), std::nullopt},
        {std::string("10.0.0.1\0", 9), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(net::parseEndpoint(c.text), c.endpoint) << c.text;
    // The second argument replaces the port used when the text names none, so the same reader
    // serves relays at 47011.
    EXPECT_EQ(net::parseEndpoint("relay.example.org", net::kDefaultRelayPort), (Endpoint{"relay.example.org", 47011}));
}

// Here a missing port means 47011 for ws and wss alike, so 443 has to be written out. A missing
// path becomes "/". The longest path read is 128 characters, the slash included: 127 'p's pass and
// 128 do not. An IPv6 host needs its brackets even without a port, unlike in a bare endpoint.
TEST(Url, ReadsRelayUrlsAndWritesThemBack) {
    const struct {
        std::string text;
        std::optional<Url> url;
        std::string written;  // formatUrl's text, when it differs from the text read
    } cases[] = {
        {"ws://relay.example.org/room/new", Url{false, {"relay.example.org", 47011}, "/room/new"}, ""},
        {"wss://relay.example.org:443/room/KX7M2P", Url{true, {"relay.example.org", 443}, "/room/KX7M2P"}, ""},
        {"ws://127.0.0.1:47011", Url{false, {"127.0.0.1", 47011}, "/"}, "ws://127.0.0.1/"},
        {"ws://[::1]:4000/", Url{false, {"::1", 4000}, "/"}, ""},
        {"wss://[2001:db8::7]/a_b/c.d-e", Url{true, {"2001:db8::7", 47011}, "/a_b/c.d-e"}, ""},
        {"ws://h/" + std::string(127, 'p'), Url{false, {"h", 47011}, "/" + std::string(127, 'p')}, ""},
        {"ws://h/" + std::string(128, 'p'), std::nullopt, ""},
        {"http://relay.example.org/", std::nullopt, ""},
        {"WS://relay.example.org/", std::nullopt, ""},
        {"ws:/relay.example.org/", std::nullopt, ""},
        {"ws://", std::nullopt, ""},
        {"ws:///room/new", std::nullopt, ""},
        {"ws://::1/room", std::nullopt, ""},
        {"ws://::1:4000/room", std::nullopt, ""},
        {"ws://host:0/", std::nullopt, ""},
        {"ws://user@host/", std::nullopt, ""},
        {"ws://host/room?code=KX7M2P", std::nullopt, ""},
        {"ws://host/room#top", std::nullopt, ""},
        {"ws://host/room new", std::nullopt, ""},
        {"ws://host/%2e%2e", std::nullopt, ""},
        {"ws://host/room\n", std::nullopt, ""},
        {" ws://host/", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<Url> url = net::parseUrl(c.text);
        EXPECT_EQ(url, c.url) << c.text;
        if (url) {
            const std::string written = net::formatUrl(*url);
            EXPECT_EQ(written, c.written.empty() ? c.text : c.written);
            EXPECT_EQ(net::parseUrl(written), url) << written;
        }
    }
}

// Letters are read in either case, and spaces and hyphens are dropped wherever they stand; six
// characters of the alphabet must remain. A tab or an underscore is not dropped, so it refuses the
// code.
TEST(RoomCode, TypedCodesAreMadeCanonicalOrRefused) {
    const struct {
        std::string typed;
        std::optional<std::string> code;
    } cases[] = {
        {"KX7M2P", "KX7M2P"},
        {"kx7m2p", "KX7M2P"},
        {"kx7-m2p", "KX7M2P"},
        {" KX7 M2P ", "KX7M2P"},
        {"--k-x-7-m-2-p--", "KX7M2P"},
        {"222222", "222222"},
        {"zzzzzz", "ZZZZZZ"},
        // The look-alikes are refused rather than read as another room.
        {"KX7M20", std::nullopt},
        {"KX7M2O", std::nullopt},
        {"kx7m2o", std::nullopt},
        {"KX7M21", std::nullopt},
        {"KX7M2I", std::nullopt},
        {"KX7M2L", std::nullopt},
        {"kx7m2l", std::nullopt},
        {"KX7M2", std::nullopt},
        {"KX7M2PP", std::nullopt},
        {"", std::nullopt},
        {"- -", std::nullopt},
        {"KX7_M2P", std::nullopt},
        {"KX7\tM2P", std::nullopt},
        {std::string("KX7M2P\0", 7), std::nullopt},
        {"KX7M2P\xc3\xa9", std::nullopt},
        {std::string(100000, 'A'), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::normaliseRoomCode(c.typed), c.code) << c.typed;
        if (c.code) {
            EXPECT_TRUE(net::isRoomCode(*c.code));
        }
    }
    // Stricter than normaliseRoomCode: the first two would be read as KX7M2P when typed, but are
    // not themselves in canonical form.
    for (const char* notCanonical : {"kx7m2p", "KX7-M2P", "KX7M20", "KX7M2", "KX7M2PP", ""})
        EXPECT_FALSE(net::isRoomCode(notCanonical)) << notCanonical;
}

// The relay's generator, as a plain function the codes are made from.
std::mt19937_64 gRandom;
// Each call advances gRandom, so a test that wants repeatable codes must seed it first.
std::uint64_t fromTheGenerator() { return gRandom(); }
// This and highest() are the two ends of the generator's range. They must land on the alphabet's
// first and last characters, '2' and 'Z', which shows that no draw indexes outside it.
std::uint64_t lowest() { return 0; }
std::uint64_t highest() { return ~std::uint64_t{0}; }

TEST(RoomCode, MadeCodesAreCodesAndUseTheWholeAlphabet) {
    EXPECT_EQ(net::makeRoomCode(lowest), "222222");
    EXPECT_EQ(net::makeRoomCode(highest), "ZZZZZZ");
    // A fixed seed gives the same 1000 codes on each run, so the counts below cannot pass one time
    // and fail the next.
    gRandom.seed(47011);
    std::map<char, int> used;
    std::set<std::string> codes;
    for (int i = 0; i < 1000; ++i) {
        const std::string code = net::makeRoomCode(fromTheGenerator);
        ASSERT_TRUE(net::isRoomCode(code)) << code;
        EXPECT_EQ(net::normaliseRoomCode(code), code);
        for (char c : code) ++used[c];
        codes.insert(code);
    }
    // About 194 of each of the 31 characters: none left out, none drawn twice as often as it should be.
    EXPECT_EQ(used.size(), net::kRoomAlphabet.size());
    // Walks only the characters that were drawn; one that never came up is caught by the size
    // check above. The mean is 6000 / 31, about 194, with a standard deviation near 14, so 120 and
    // 280 leave more than five deviations on either side.
    for (const auto& [c, count] : used) {
        EXPECT_TRUE(count > 120 && count < 280) << c << ": " << count;
    }
    // There are 31^6, about 887 million, codes, so even one repeat among 1000 would be unlikely
    // from an even draw.
    EXPECT_EQ(codes.size(), 1000u);
}

}  // namespace
