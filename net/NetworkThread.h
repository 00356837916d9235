#pragma once

// The network's own thread and what runs on it, shared by the transport's files (net/Network.cpp, net/WebSocket*.cpp).
// Nothing outside net/ includes this.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

namespace net::detail {

namespace asio = boost::asio;

// The io_context that the network's thread runs. Every socket, timer and acceptor holds the context it was made on
// through a shared_ptr, so that a link the game still holds after shutdown() keeps a context to close its socket
// on; with the thread gone, nothing is posted to it any more.
class Context {
public:
    asio::io_context io;

    // Set on the game's thread once the thread has been joined.
    std::atomic<bool> ended{false};
    // Set on the network's thread when shutdown() closes everything: a connection accepted after that closes at once.
    bool closingDown = false;

    // Runs `work` on the network's thread, unless that thread has ended (then it is dropped at once, here).
    template <class Work>
    void post(Work&& work) {
        if (!ended.load()) asio::post(io, std::forward<Work>(work));
    }
};

// Something on the network's thread that shutdown() ends at once: a link's connection or a listener's socket.
class Closable {
public:
    virtual ~Closable() = default;
    // On the network's thread: closes the socket without any goodbye, and calls the game back no more.
    virtual void abort() = 0;
};

// The running context, starting the thread first if it is not running. Game's thread (listen, connect).
std::shared_ptr<Context> context();
// Keeps `thing` on the list that shutdown() closes. Any thread.
void track(std::weak_ptr<Closable> thing);
// Closes every tracked thing, lets the thread run out and joins it. Game's thread.
void stopThread();

// How long a WebSocket handshake (and a TLS one before it) may take, and a close once begun.
std::chrono::steady_clock::duration handshakeTimeout();

// A reason for the game and its log, in a few lower-case words: "connection refused", "timed out"...
std::string describe(const boost::system::error_code& error);
// "1.2.3.4:5", or "[::1]:5"; an IPv4 address mapped into IPv6 (a dual-stack listener's guest) as IPv4.
std::string formatEndpoint(const asio::ip::tcp::endpoint& endpoint);

}  // namespace net::detail
