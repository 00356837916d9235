#pragma once

// The other side of an online match as a test plays it: a real WebSocket link to a game, whose frames the test
// writes by hand, so that it can be exactly as right or as wrong as the test needs; everything it hears is kept.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/Message.h"
#include "net/Network.h"
#include "tests/support/NetWait.h"

namespace rawpeer {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct Peer {
    std::shared_ptr<net::Link> link;
    std::vector<std::string> heard;
    std::optional<std::string> closed;
    bool open = false;

    explicit Peer(std::uint16_t port) {
        net::Url url;
        url.endpoint.host = "127.0.0.1";
        url.endpoint.port = port;
        link = net::connect(url);
        link->onOpen = [this] { open = true; };
        link->onMessage = [this](const std::string& text) { heard.push_back(text); };
        link->onClosed = [this](const std::string& reason) { closed = reason; };
    }
    bool connect() { return netwait::until([this] { return open || closed; }) && open; }
    void send(const std::string& text) { link->send(text); }
    void send(const net::Message& message) { link->send(net::encode(message)); }
    // The first frame heard that starts with `prefix`, waiting for it.
    std::optional<std::string> waitFor(const std::string& prefix) {
        std::optional<std::string> found;
        netwait::until([&] {
            for (const std::string& h : heard)
                if (h.rfind(prefix, 0) == 0) {
                    found = h;
                    return true;
                }
            return closed.has_value();
        });
        return found;
    }
    void hello(bool resume = false, std::uint32_t received = 0, const std::string& version = KESTRIN_VERSION) {
        net::Hello h;
        h.version = version;
        h.role = "guest";
        h.token = kToken;
        h.resume = resume;
        h.received = received;
        send(h);
    }
};

}  // namespace rawpeer
