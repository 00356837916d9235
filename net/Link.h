#pragma once

#include <functional>
#include <memory>
#include <string>

namespace net {

// One connection to the other side (a peer game, or a relay that forwards to one), as the game's thread sees it:
// whole text messages in and out. Made by net::connect or handed over by a Listener; the transport behind it runs
// on the network's own thread and delivers every callback on the game's thread (through platform::postToGame),
// so the game needs no lock. A callback set before control returns to the run loop misses nothing.
//
// Never a callback after close() or after the last owner let the link go.
class Link {
public:
    virtual ~Link() = default;

    // Queues one text message (at most kMaxFrameBytes). Does nothing once the link is closed.
    virtual void send(const std::string& text) = 0;
    // Sends a WebSocket close with the reason (at most 120 bytes) once what is queued has gone, then closes the
    // connection; onClosed is not called for a close of our own. Before the link is open it gives up connecting.
    virtual void close(const std::string& reason) = 0;
    // Open from onOpen until it closes.
    virtual bool isOpen() const = 0;
    // "192.168.1.20:47010" or "[::1]:5000": the other end of the connection, for the log.
    virtual std::string remote() const = 0;

    std::function<void()> onOpen;
    std::function<void(const std::string& text)> onMessage;
    // The connection ended without our close: the peer closed it (with its reason), it failed to connect (the
    // reason says why: "connection refused", "timed out", "certificate verify failed"...), a frame broke the rules
    // (a binary or oversized frame), or it went down.
    std::function<void(const std::string& reason)> onClosed;
};

}  // namespace net
