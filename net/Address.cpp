#include "net/Address.h"

#include <arpa/inet.h>

#include <algorithm>

namespace net {
namespace {

constexpr std::size_t kLongestHostName = 253;
constexpr std::size_t kLongestLabel = 63;
constexpr std::size_t kLongestPath = 128;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An IPv6 address as inet_pton reads it, once the text holds nothing else: inet_pton reads a C string, and a NUL
// inside the text would hide what follows it.
bool isIpv6(std::string_view text) {
    if (text.empty() || text.size() > 45) return false;
    for (char c : text)
        if (!isDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') && c != ':' && c != '.') return false;
    in6_addr address;
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

bool isIpv4(std::string_view text) {
    if (text.empty() || text.size() > 15) return false;
    for (char c : text)
        if (!isDigit(c) && c != '.') return false;
    in_addr address;
    return inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

// A host name as the resolver takes one (letters, digits and '-' in labels of 1 to 63 joined by dots), or an IPv4
// address. A name whose last label is all digits is no name, so it has to be an address: "10.0.0.300" is
// refused rather than sent to the resolver.
bool isHost(std::string_view text) {
    if (text.empty() || text.size() > kLongestHostName) return false;
    std::string_view last;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view label = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > kLongestLabel || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!isLetterOrDigit(c) && c != '-') return false;
        last = label;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (std::all_of(last.begin(), last.end(), isDigit)) return isIpv4(text);
    return true;
}

// A port as a person types it: 1 to 65535 in decimal, without a sign or a leading zero.
std::optional<std::uint16_t> parsePort(std::string_view text) {
    if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
    std::uint32_t port = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

bool isPathChar(char c) { return isLetterOrDigit(c) || c == '/' || c == '_' || c == '.' || c == '-'; }

}  // namespace

std::optional<Endpoint> parseEndpoint(std::string_view text, std::uint16_t defaultPort) {
    Endpoint endpoint;
    endpoint.port = defaultPort;
    std::string_view host;
    if (!text.empty() && text.front() == '[') {
        // "[v6]" or "[v6]:port": the brackets keep the address's colons apart from the port's.
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        if (!isIpv6(host)) return std::nullopt;
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            const auto port = parsePort(rest.substr(1));
            if (!port) return std::nullopt;
            endpoint.port = *port;
        }
    } else if (std::count(text.begin(), text.end(), ':') > 1) {
        // A bare IPv6 address has no room for a port.
        host = text;
        if (!isIpv6(host)) return std::nullopt;
    } else {
        const std::size_t colon = text.find(':');
        host = text.substr(0, colon);
        if (!isHost(host)) return std::nullopt;
        if (colon != std::string_view::npos) {
            const auto port = parsePort(text.substr(colon + 1));
            if (!port) return std::nullopt;
            endpoint.port = *port;
        }
    }
    if (endpoint.port == 0) return std::nullopt;
    endpoint.host = std::string(host);
    return endpoint;
}

std::optional<Url> parseUrl(std::string_view text) {
    Url url;
    std::string_view rest;
    if (text.substr(0, 5) == "ws://") {
        rest = text.substr(5);
    } else if (text.substr(0, 6) == "wss://") {
        url.tls = true;
        rest = text.substr(6);
    } else {
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    // In a URL an IPv6 address goes in brackets, or its last group would read as a port.
    if (authority.empty() || (authority.front() != '[' && std::count(authority.begin(), authority.end(), ':') > 1))
        return std::nullopt;
    auto endpoint = parseEndpoint(authority, kDefaultRelayPort);
    if (!endpoint) return std::nullopt;
    url.endpoint = std::move(*endpoint);
    if (slash != std::string_view::npos) {
        const std::string_view path = rest.substr(slash);
        if (path.size() > kLongestPath || !std::all_of(path.begin(), path.end(), isPathChar)) return std::nullopt;
        url.path = std::string(path);
    }
    return url;
}

std::string formatUrl(const Url& url) {
    std::string text = url.tls ? "wss://" : "ws://";
    const bool ipv6 = url.endpoint.host.find(':') != std::string::npos;
    text += ipv6 ? "[" + url.endpoint.host + "]" : url.endpoint.host;
    // The relay's own port goes without saying, as a player would type the URL.
    if (url.endpoint.port != kDefaultRelayPort) text += ":" + std::to_string(url.endpoint.port);
    text += url.path.empty() ? "/" : url.path;
    return text;
}

}  // namespace net
