#pragma once

// What a player types or a command line names to reach another game: a host's address and port, or a relay's URL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

constexpr std::uint16_t kDefaultPort = 47010;       // a host's game
constexpr std::uint16_t kDefaultRelayPort = 47011;  // kestrin-relay

struct Endpoint {
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    std::uint16_t port = kDefaultPort;
};

// "192.168.1.20", "192.168.1.20:47010", "[::1]:47010", "::1", "kestrin.example.org:4000". nullopt for anything
// else (an empty host, a port of 0 or past 65535, characters no host name has, more than 253 characters).
std::optional<Endpoint> parseEndpoint(std::string_view text, std::uint16_t defaultPort = kDefaultPort);

struct Url {
    bool tls = false;  // wss://
    Endpoint endpoint;
    std::string path = "/";  // starts with '/', of [A-Za-z0-9/_.-], at most 128
};

// "ws://HOST[:PORT][/PATH]" or "wss://..."; the port defaults to kDefaultRelayPort. nullopt for anything else.
std::optional<Url> parseUrl(std::string_view text);
std::string formatUrl(const Url& url);

}  // namespace net
