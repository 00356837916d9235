#pragma once

// A client of the relay for the tests, written here rather than taken from the game's transport so that the relay
// is tested against WebSocket itself: the frames, the close codes and reasons a client sees. Every wait has a
// deadline; a wait that runs out cancels what it waited for and says so, so that a relay that stays silent fails
// a test rather than hanging it.

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

// Boost 1.74's Asio uses std::exchange without including <utility> itself, hence the order.
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace relaytest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Runs `context` until `done` is set or the deadline passes; on the deadline, `cancel` stops what is pending and
// its handlers run (setting `done` with an error) before this returns false.
template <class Cancel>
bool runUntil(asio::io_context& context, const bool& done, double seconds, Cancel cancel) {
    context.restart();
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (!done && std::chrono::steady_clock::now() < deadline) {
        if (context.run_one_until(deadline) == 0 && context.stopped()) break;
    }
    if (done) return true;
    cancel();
    context.restart();
    context.run_for(std::chrono::seconds(2));
    return false;
}

// One WebSocket client, on ws:// or (with a TLS context) wss://.
template <class Stream>
class BasicClient {
public:
    template <class... Args>
    explicit BasicClient(Args&&... args) : ws_(context_, std::forward<Args>(args)...) {}

    // Opens ws://127.0.0.1:port/path (from `from`, an address of the loopback, when given). False with the reason
    // in error() when the relay answered anything but an upgrade, or nothing.
    bool open(std::uint16_t port, const std::string& path, double seconds = 10, const std::string& from = {}) {
        bool done = false;
        beast::error_code result;
        auto& socket = beast::get_lowest_layer(ws_).socket();
        const tcp::endpoint to(asio::ip::make_address("127.0.0.1"), port);
        if (!from.empty()) {
            socket.open(tcp::v4(), result);
            if (!result) socket.bind(tcp::endpoint(asio::ip::make_address(from), 0), result);
            if (result) return fail(result);
        }
        beast::get_lowest_layer(ws_).async_connect(to, [&](const beast::error_code& ec) {
            if (ec) {
                result = ec;
                done = true;
                return;
            }
            handshake(path, result, done);
        });
        if (!runUntil(context_, done, seconds, [&] { beast::get_lowest_layer(ws_).cancel(); }))
            return fail(asio::error::timed_out);
        if (result) return fail(result);
        return true;
    }

    bool send(const std::string& text, bool binary = false) {
        bool done = false;
        beast::error_code result;
        ws_.binary(binary);
        ws_.async_write(asio::buffer(text), [&](const beast::error_code& ec, std::size_t) {
            result = ec;
            done = true;
        });
        if (!runUntil(context_, done, 10, [&] { beast::get_lowest_layer(ws_).cancel(); }))
            return fail(asio::error::timed_out);
        if (result) return fail(result);
        return true;
    }

    // The next frame; nullopt when the connection closed (closeReason() and closeCode() tell what the relay
    // said) or when nothing came in time (timedOut()).
    std::optional<std::string> read(double seconds = 10) {
        bool done = false;
        beast::error_code result;
        beast::flat_buffer buffer;
        ws_.async_read(buffer, [&](const beast::error_code& ec, std::size_t) {
            result = ec;
            done = true;
        });
        if (!runUntil(context_, done, seconds, [&] { beast::get_lowest_layer(ws_).cancel(); })) {
            timedOut_ = true;
            fail(asio::error::timed_out);
            return std::nullopt;
        }
        if (result) {
            fail(result);
            return std::nullopt;
        }
        return beast::buffers_to_string(buffer.data());
    }

    // Reads until the connection closes, and answers the relay's close; true when it closed in time.
    bool readToClose(double seconds = 10) {
        while (read(seconds)) {
        }
        return !timedOut_;
    }

    void close() {
        bool done = false;
        ws_.async_close(websocket::close_code::normal, [&](const beast::error_code&) { done = true; });
        runUntil(context_, done, 5, [&] { beast::get_lowest_layer(ws_).cancel(); });
    }

    std::string closeReason() const { return std::string(ws_.reason().reason.c_str()); }
    int closeCode() const { return static_cast<int>(ws_.reason().code); }
    bool timedOut() const { return timedOut_; }
    const std::string& error() const { return error_; }
    // The status of the HTTP answer to a refused upgrade (429, 404), 0 when there was none.
    int refusedStatus() const { return refusedStatus_; }

private:
    bool fail(const beast::error_code& ec) {
        error_ = ec.message();
        return false;
    }

    void handshake(const std::string& path, beast::error_code& result, bool& done) {
        auto upgrade = [this, path, &result, &done] {
            ws_.async_handshake(response_, "127.0.0.1", path, [&](const beast::error_code& ec) {
                result = ec;
                if (ec) refusedStatus_ = static_cast<int>(response_.result_int());
                done = true;
            });
        };
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            upgrade();
        } else {
            ws_.next_layer().async_handshake(asio::ssl::stream_base::client,
                                             [&result, &done, upgrade](const beast::error_code& ec) {
                                                 if (ec) {
                                                     result = ec;
                                                     done = true;
                                                     return;
                                                 }
                                                 upgrade();
                                             });
        }
    }

    asio::io_context context_;
    websocket::stream<Stream> ws_;
    websocket::response_type response_;
    std::string error_;
    bool timedOut_ = false;
    int refusedStatus_ = 0;
};

using Client = BasicClient<beast::tcp_stream>;
using TlsClient = BasicClient<beast::ssl_stream<beast::tcp_stream>>;

// One HTTP answer: its status, its headers' values that the tests look at, its body.
struct Answer {
    int status = 0;
    std::string contentType, connection, body;
};

// Sends one request for `target` with `method` over a plain connection (or TLS with `tls`); nullopt when no answer
// came within 10 s.
inline std::optional<Answer> httpRequest(std::uint16_t port, const std::string& target,
                                         http::verb method = http::verb::get, asio::ssl::context* tls = nullptr) {
    asio::io_context context;
    bool done = false;
    std::optional<Answer> answer;
    http::request<http::empty_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    http::response<http::string_body> response;
    beast::flat_buffer buffer;
    const tcp::endpoint to(asio::ip::make_address("127.0.0.1"), port);
    auto take = [&](const beast::error_code& ec) {
        if (!ec) {
            answer = Answer{static_cast<int>(response.result_int()), std::string(response[http::field::content_type]),
                            std::string(response[http::field::connection]), response.body()};
        }
        done = true;
    };
    if (!tls) {
        beast::tcp_stream stream(context);
        stream.expires_after(std::chrono::seconds(10));
        stream.async_connect(to, [&](const beast::error_code& ec) {
            if (ec) return take(ec);
            http::async_write(stream, request, [&](const beast::error_code& ec, std::size_t) {
                if (ec) return take(ec);
                http::async_read(stream, buffer, response,
                                 [&](const beast::error_code& ec, std::size_t) { take(ec); });
            });
        });
        runUntil(context, done, 10, [&] { stream.cancel(); });
    } else {
        beast::ssl_stream<beast::tcp_stream> stream(context, *tls);
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
        beast::get_lowest_layer(stream).async_connect(to, [&](const beast::error_code& ec) {
            if (ec) return take(ec);
            stream.async_handshake(asio::ssl::stream_base::client, [&](const beast::error_code& ec) {
                if (ec) return take(ec);
                http::async_write(stream, request, [&](const beast::error_code& ec, std::size_t) {
                    if (ec) return take(ec);
                    http::async_read(stream, buffer, response,
                                     [&](const beast::error_code& ec, std::size_t) { take(ec); });
                });
            });
        });
        runUntil(context, done, 10, [&] { beast::get_lowest_layer(stream).cancel(); });
    }
    return answer;
}

// A plain TCP connection that says whatever the test wants, for the clients that are no WebSocket at all.
class RawConnection {
public:
    bool open(std::uint16_t port) {
        beast::error_code ec;
        socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        return !ec;
    }
    void send(const std::string& bytes) {
        beast::error_code ec;
        asio::write(socket_, asio::buffer(bytes), ec);
    }
    // True when the other end closed the connection (or reset it) within `seconds`, whatever it sent first.
    bool closedByPeer(double seconds = 10) {
        bool done = false, closed = false;
        std::array<char, 4096> bytes{};
        std::function<void()> next = [&] {
            socket_.async_read_some(asio::buffer(bytes), [&](const beast::error_code& ec, std::size_t) {
                if (ec) {
                    closed = ec != asio::error::operation_aborted;
                    done = true;
                    return;
                }
                next();
            });
        };
        next();
        runUntil(context_, done, seconds, [&] { socket_.cancel(); });
        return closed;
    }

private:
    asio::io_context context_;
    tcp::socket socket_{context_};
};

}  // namespace relaytest
