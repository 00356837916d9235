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
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// "192.168.1.20", "192.168.1.20:47010", "[::1]:47010", "::1", "kestrin.example.org:4000". nullopt for anything
// else (an empty host, a port of 0 or past 65535, characters no host name has, more than 253 characters). An IPv6
// address takes a port only in brackets; a name whose last label is all digits has to be an IPv4 address.
std::optional<Endpoint> parseEndpoint(std::string_view text, std::uint16_t defaultPort = kDefaultPort);

struct Url {
    bool tls = false;  // wss://
    Endpoint endpoint;
    std::string path = "/";  // starts with '/', of [A-Za-z0-9/_.-], at most 128
    friend bool operator==(const Url&, const Url&) = default;
};

// "ws://HOST[:PORT][/PATH]" or "wss://..."; the port defaults to kDefaultRelayPort. nullopt for anything else
// (an IPv6 address out of brackets, a query, a user name). The scheme is in lower case, as formatUrl writes it.
std::optional<Url> parseUrl(std::string_view text);
// The URL as a player would type it, which parseUrl reads back as the same: the relay's port left out.
std::string formatUrl(const Url& url);

}  // namespace net
