#pragma once

// A Link over a WebSocket, plain or through TLS: the game's side of it, and the connection that runs on the
// network's thread. Nothing outside net/ includes this.

#include <functional>
#include <memory>

#include "net/Address.h"
#include "net/Link.h"
#include "net/NetworkThread.h"

namespace net::detail {

// The most bytes queued to send on one link, the message being written included. A peer that lets this much pile
// up is not reading, and its link is closed.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

// Starts the client side of ws:// or wss:// (game's thread). The link returned is not yet open.
std::shared_ptr<Link> connectWebSocket(const Url& url);

// Starts the server side of a connection just accepted (network's thread). Once its WebSocket handshake completed,
// `handOver` runs on the network's thread with the open link (to post it to the game); a connection that is no
// WebSocket, or not one in time, is dropped without it.
void serveWebSocket(const std::shared_ptr<Context>& context, asio::ip::tcp::socket socket,
                    std::function<void(std::shared_ptr<Link>)> handOver);

}  // namespace net::detail
