/*
 * Runs one background thread over a shared io_context and turns error codes and endpoints into
 * text for the game. context() starts the thread when none is running and gives out the same
 * Context until stopThread() retires it. Connections register through track() as weak references,
 * which keep nothing alive. stopThread() posts one last job that aborts whatever is still
 * registered, then joins the thread and clears the state so that a later context() starts afresh.
 */
#include "net/NetworkThread.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include "net/Network.h"

namespace net {

namespace detail {

namespace {

using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;

// The mutex guards the context and the tracked list. stopThread() resets the guard and joins the
// thread without holding it, so context() and stopThread() must be called from the same thread.
struct Thread {
    std::mutex mutex;
    std::shared_ptr<Context> context;
    std::optional<WorkGuard> guard;
    std::thread thread;
    std::vector<std::weak_ptr<Closable>> tracked;
};

Thread& networkThread() {
    // Never destroyed, and nothing registered at exit: a program that ends without shutdown() leaves the thread
    // blocked in its context rather than racing a destructor.
    static Thread* thread = new Thread;
    return *thread;
}

// Atomic because it is set on the caller's thread while connections read it on the network's.
std::atomic<double> handshakeSeconds{kHandshakeSeconds};

std::string lowerFirst(std::string text) {
    // tolower() is undefined for a negative char, hence the cast through unsigned char.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

std::shared_ptr<Context> context() {
    Thread& t = networkThread();
    std::lock_guard lock(t.mutex);
    if (!t.context) {
        t.context = std::make_shared<Context>();
        // Without the guard run() would find no work yet and return at once.
        t.guard.emplace(t.context->io.get_executor());
        // The thread holds the context for as long as it runs; every handler is written not to throw.
        t.thread = std::thread([context = t.context] { context->io.run(); });
    }
    return t.context;
}

void track(std::weak_ptr<Closable> thing) {
    Thread& t = networkThread();
    std::lock_guard lock(t.mutex);
    // Pruning on each addition keeps the list near the number of live things, not of all ever
    // made.
    std::erase_if(t.tracked, [](const std::weak_ptr<Closable>& w) { return w.expired(); });
    t.tracked.push_back(std::move(thing));
}

void stopThread() {
    Thread& t = networkThread();
    std::shared_ptr<Context> context;
    {
        std::lock_guard lock(t.mutex);
        // No context means never started or already stopped, so a repeated call does nothing.
        if (!t.context) return;
        context = t.context;
    }
    // Everything is closed on the network's own thread, where its sockets are used; what was accepted but not
    // yet tracked sees closingDown and closes itself.
    asio::post(context->io, [context] {
        context->closingDown = true;
        std::vector<std::weak_ptr<Closable>> tracked;
        {
            Thread& t = networkThread();
            std::lock_guard lock(t.mutex);
            // The list is taken out under the lock and walked after its release, so no abort()
            // runs with the mutex held.
            tracked.swap(t.tracked);
        }
        for (auto& weak : tracked)
            if (auto thing = weak.lock()) thing->abort();
    });
    // With every socket closed and every timer cancelled, run() returns once the last handler has run.
    t.guard.reset();
    // The mutex must be free here: the job posted above locks it, and joining while holding it
    // would deadlock.
    t.thread.join();
    // From here Context::post() drops its work, which no thread would run.
    context->ended = true;
    std::lock_guard lock(t.mutex);
    t.context.reset();
    t.tracked.clear();
}

std::chrono::steady_clock::duration handshakeTimeout() {
    // The cast truncates to whole clock ticks: 0.25 becomes 250 ms.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(handshakeSeconds.load()));
}

std::string describe(const boost::system::error_code& error) {
    namespace beast = boost::beast;
    namespace websocket = boost::beast::websocket;
    if (error == asio::error::connection_refused) return "connection refused";
    if (error == beast::error::timeout || error == asio::error::timed_out) return "timed out";
    if (error == asio::error::host_not_found || error == asio::error::host_not_found_try_again ||
        error == asio::error::no_data)
        return "host not found";
    if (error == asio::error::network_unreachable) return "network unreachable";
    if (error == asio::error::host_unreachable) return "host unreachable";
    if (error == asio::error::eof || error == asio::error::connection_reset || error == asio::error::broken_pipe ||
        error == asio::ssl::error::stream_truncated || error == websocket::error::closed)
        return "connection lost";
    if (error == websocket::error::message_too_big || error == websocket::error::buffer_overflow)
        return "frame too large";
    // This condition and the next each match a whole group of codes, so the message is added to
    // tell them apart.
    if (error == websocket::condition::protocol_violation) return "protocol error: " + lowerFirst(error.message());
    if (error == websocket::condition::handshake_failed) return "no WebSocket there: " + lowerFirst(error.message());
    if (error.category() == asio::error::get_ssl_category()) {
        // OpenSSL returns null for a code it has no text for, and the general message below then
        // serves.
        if (const char* reason = ERR_reason_error_string(static_cast<unsigned long>(error.value()))) return reason;
    }
    return lowerFirst(error.message());
}

std::string formatEndpoint(const asio::ip::tcp::endpoint& endpoint) {
    asio::ip::address address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    const std::string port = std::to_string(endpoint.port());
    if (address.is_v6()) return "[" + address.to_string() + "]:" + port;
    return address.to_string() + ":" + port;
}

}  // namespace detail

void setHandshakeTimeoutForTests(double seconds) { detail::handshakeSeconds = seconds; }

void shutdown() { detail::stopThread(); }

}  // namespace net
