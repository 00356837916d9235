#pragma once

// The transport: WebSocket over TCP (Boost.Beast on Boost.Asio), with TLS through OpenSSL for wss://. One thread of
// its own, started on first use; everything it hears reaches the game's thread through platform::postToGame.
//
// Limits that hold for every link, whatever the other side does: frames of at most kMaxFrameBytes (a larger one
// closes the link), text frames only, a handshake that completes within 10 s, and at most 64 KB queued to send
// (past it the link closes: the other side is not reading).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/Address.h"
#include "net/Link.h"

namespace net {

// A host's game listening for the guest.
class Listener {
public:
    virtual ~Listener() = default;
    // The port it listens on (the one asked for, or the one the system chose for 0).
    virtual std::uint16_t port() const = 0;
    // Every connection whose WebSocket handshake completed, open. A listener accepts any number; the game decides
    // which to keep and closes the others.
    std::function<void(std::shared_ptr<Link>)> onPeer;
};

// Listens on address:port ("0.0.0.0" or "::" for every interface; port 0 for any). Binds before it returns:
// nullptr with the reason in `error` ("address already in use").
std::unique_ptr<Listener> listen(const std::string& address, std::uint16_t port, std::string& error);

// Connects to "ws://host:port/path" or "wss://..." (checked against the system's certificates, or the file that
// SSL_CERT_FILE names). Returns at once: onOpen when the handshake completed, else onClosed with the reason.
// Connecting gives up after 10 s.
std::shared_ptr<Link> connect(const Url& url);

// The host's addresses that a friend on another machine could connect to, best first (the local network's IPv4
// ones, then the rest; the loopback last, and only when there is nothing else).
std::vector<std::string> localAddresses();

// Ends the network's thread, closing every link and listener at once (at the end of the program, and the tests'
// reset). Links the game still holds stay closed; the next listen or connect starts the thread again.
void shutdown();

// The handshake's limit, 10 s, for the links made from now on: a test of a connection that never completes its
// handshake sets a short one, and puts 10 back.
constexpr double kHandshakeSeconds = 10;
void setHandshakeTimeoutForTests(double seconds);

}  // namespace net
