#include "net/WebSocketLink.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include "net/Message.h"
#include "platform/Inbox.h"

namespace net::detail {

namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Connecting (the TCP part) gives up after this, whatever the handshake's limit.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// The longest close reason a WebSocket close frame carries is 123 bytes; the game's are shorter.
constexpr std::size_t kMaxReasonBytes = 120;

class WebSocketLink;

// The side of a link on the network's thread: the WebSocket and what waits to be sent on it. Every member is used
// on that thread alone, but for the owner, which is set before the connection starts (a client's) or on the network's
// thread before the link is handed over (a server's), and read only there.
class Connection : public Closable {
public:
    Connection(std::shared_ptr<Context> context, std::shared_ptr<ssl::context> tls)
        : context_(std::move(context)), tls_(std::move(tls)) {}

    virtual void send(std::string text) = 0;
    virtual void closeAfterQueue(std::string reason) = 0;
    // The game let go of the link without closing it: the peer is told we went away, after what is queued.
    virtual void abandon() = 0;

    const std::shared_ptr<Context>& context() const { return context_; }

    // The game's side, which the connection's news is posted to; it never keeps the game's side alive.
    std::weak_ptr<WebSocketLink> owner;

protected:
    std::shared_ptr<Context> context_;
    // The TLS settings a wss:// link was made with, which its stream refers to.
    std::shared_ptr<ssl::context> tls_;
};

// The game's side of a link. Everything here runs on the game's thread, so the flags need no lock.
class WebSocketLink final : public Link {
public:
    WebSocketLink(std::shared_ptr<Connection> connection, std::string remote, bool open)
        : connection_(std::move(connection)), remote_(std::move(remote)), open_(open) {}

    ~WebSocketLink() override {
        // The connection goes to the network's thread to say goodbye and to be released there, where its socket is
        // used. Once that thread has ended there is nothing to say, and the socket is closed here.
        std::shared_ptr<Context> context = connection_->context();
        context->post([connection = std::move(connection_)] { connection->abandon(); });
    }

    void send(const std::string& text) override {
        if (ended_) return;
        connection_->context()->post([connection = connection_, text]() mutable { connection->send(std::move(text)); });
    }

    void close(const std::string& reason) override {
        if (ended_) return;
        ended_ = true;
        open_ = false;
        std::size_t cut = std::min(reason.size(), kMaxReasonBytes);
        // A reason is cut between two characters, never inside one, so that the peer reads valid UTF-8.
        while (cut > 0 && cut < reason.size() && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
        connection_->context()->post(
            [connection = connection_, reason = reason.substr(0, cut)]() mutable {
                connection->closeAfterQueue(std::move(reason));
            });
    }

    bool isOpen() const override { return open_; }
    std::string remote() const override { return remote_; }

    // The connection's news, posted to the game's thread; none reaches the game once it closed the link or heard
    // that it ended. Each callback is copied before it is called, so that it may replace itself.
    bool listening() const { return !ended_; }
    void opened(const std::string& remote) {
        remote_ = remote;
        open_ = true;
        if (auto callback = onOpen) callback();
    }
    void received(const std::string& text) {
        if (auto callback = onMessage) callback(text);
    }
    void ended(const std::string& reason) {
        ended_ = true;
        open_ = false;
        if (auto callback = onClosed) callback(reason);
    }

private:
    std::shared_ptr<Connection> connection_;
    std::string remote_;
    bool open_ = false;
    bool ended_ = false;
};

// What a peer's close frame says, for the game: its own words if it gave any (only printable ones), else what its
// code means.
std::string peerReason(const websocket::close_reason& close) {
    std::string text;
    for (char c : close.reason) text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (!text.empty()) return text;
    switch (close.code) {
        case websocket::close_code::none:
        case websocket::close_code::normal: return "closed";
        case websocket::close_code::going_away: return "went away";
        case websocket::close_code::too_big: return "frame too large";
        case websocket::close_code::unknown_data: return "binary frame";
        case websocket::close_code::protocol_error: return "protocol error";
        case websocket::close_code::policy_error: return "refused";
        case websocket::close_code::try_again_later: return "try again later";
        default: return "closed (" + std::to_string(close.code) + ")";
    }
}

bool isAddressLiteral(const std::string& host) {
    error_code error;
    asio::ip::make_address(host, error);
    return !error;
}

template <class Stream>
class ConnectionOver final : public Connection, public std::enable_shared_from_this<ConnectionOver<Stream>> {
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

public:
    template <class... StreamArgs>
    ConnectionOver(std::shared_ptr<Context> context, std::shared_ptr<ssl::context> tls, StreamArgs&&... streamArgs)
        : Connection(std::move(context), std::move(tls)),
          ws_(std::forward<StreamArgs>(streamArgs)...),
          resolver_(context_->io),
          deadline_(context_->io) {}

    // ---- The client ----

    void startClient(const Url& url) {
        if (state_ == State::Done) return;
        host_ = url.endpoint.host;
        port_ = url.endpoint.port;
        path_ = url.path;
        // Finding the host and connecting to it share one limit, which the name's lookup would not keep by itself.
        deadline_.expires_after(kConnectTimeout);
        deadline_.async_wait([self = self()](const error_code& error) {
            if (!error && self->state_ == State::Connecting) self->fail("timed out");
        });
        resolver_.async_resolve(host_, std::to_string(port_),
                                [self = self()](const error_code& error, const tcp::resolver::results_type& results) {
                                    self->resolved(error, results);
                                });
    }

    // ---- The server ----

    void startServer(std::function<void(std::shared_ptr<Link>)> handOver) {
        state_ = State::Handshaking;
        if (context_->closingDown) return end();
        error_code error;
        const tcp::endpoint peer = lowest().socket().remote_endpoint(error);
        remote_ = error ? "unknown" : formatEndpoint(peer);
        noDelay();
        configure(beast::role_type::server);
        ws_.async_accept([self = self(), handOver = std::move(handOver)](const error_code& error) {
            self->accepted(error, handOver);
        });
    }

    // ---- From the game ----

    void send(std::string text) override {
        if (state_ == State::Done || state_ == State::Closing) return;
        queuedBytes_ += text.size();
        if (queuedBytes_ > kMaxQueuedBytes) {
            tellEnded("not reading");
            return end();
        }
        queue_.push_back(std::move(text));
        if (state_ == State::Open && !writing_) write();
    }

    void closeAfterQueue(std::string reason) override {
        quiet_ = true;
        if (state_ == State::Open) {
            beginClose(websocket::close_reason(websocket::close_code::normal, reason), false);
        } else if (state_ != State::Closing) {
            end();
        }
    }

    void abandon() override {
        quiet_ = true;
        if (state_ == State::Open) {
            beginClose(websocket::close_reason(websocket::close_code::going_away), false);
        } else if (state_ != State::Closing) {
            end();
        }
    }

    void abort() override {
        quiet_ = true;
        end();
    }

private:
    enum class State { Connecting, Handshaking, Open, Closing, Done };

    std::shared_ptr<ConnectionOver> self() { return this->shared_from_this(); }
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(ws_); }

    void noDelay() {
        // Aim updates go out as they are made, not gathered up for a later packet.
        error_code ignored;
        lowest().socket().set_option(tcp::no_delay(true), ignored);
    }

    void configure(beast::role_type role) {
        // The game pings on its own, so the stream's idle timeout stays off; the handshake and the close are bounded.
        auto timeouts = websocket::stream_base::timeout::suggested(role);
        timeouts.handshake_timeout = handshakeTimeout();
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_.set_option(timeouts);
        ws_.read_message_max(kMaxFrameBytes);
        if (role == beast::role_type::client) {
            ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
                request.set(beast::http::field::user_agent, "kestrin/" KESTRIN_VERSION);
            }));
        } else {
            ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
                response.set(beast::http::field::server, "kestrin/" KESTRIN_VERSION);
            }));
        }
    }

    void resolved(const error_code& error, const tcp::resolver::results_type& results) {
        if (state_ == State::Done) return;
        if (error) return fail(describe(error));
        lowest().expires_after(kConnectTimeout);
        lowest().async_connect(results, [self = self()](const error_code& error, const tcp::endpoint& endpoint) {
            self->connected(error, endpoint);
        });
    }

    void connected(const error_code& error, const tcp::endpoint& endpoint) {
        if (state_ == State::Done) return;
        if (error) return fail(describe(error));
        state_ = State::Handshaking;
        deadline_.cancel();
        remote_ = formatEndpoint(endpoint);
        noDelay();
        if constexpr (kTls) {
            auto& tls = ws_.next_layer();
            // The name goes in the hello for a server that holds certificates for several; an address never does.
            if (!isAddressLiteral(host_)) SSL_set_tlsext_host_name(tls.native_handle(), host_.c_str());
            tls.set_verify_mode(ssl::verify_peer);
            tls.set_verify_callback([this, check = ssl::host_name_verification(host_)](
                                        bool preverified, ssl::verify_context& certificate) mutable {
                const bool trusted = check(preverified, certificate);
                if (preverified && !trusted) wrongName_ = true;
                return trusted;
            });
            lowest().expires_after(handshakeTimeout());
            tls.async_handshake(ssl::stream_base::client, [self = self()](const error_code& error) {
                self->secured(error);
            });
        } else {
            handshake();
        }
    }

    void secured(const error_code& error) {
        if (state_ == State::Done) return;
        if (error) return fail(tlsReason(error));
        handshake();
    }

    std::string tlsReason(const error_code& error) {
        std::string reason = describe(error);
        if constexpr (kTls) {
            if (wrongName_) return reason + ": the certificate is not for " + host_;
            const long verify = SSL_get_verify_result(ws_.next_layer().native_handle());
            if (verify != X509_V_OK) reason += ": " + std::string(X509_verify_cert_error_string(verify));
        }
        return reason;
    }

    void handshake() {
        // From here the WebSocket's own timeouts hold, which the stream's own must not cut across.
        lowest().expires_never();
        configure(beast::role_type::client);
        const std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        ws_.async_handshake(host + ":" + std::to_string(port_), path_,
                            [self = self()](const error_code& error) { self->handshaken(error); });
    }

    void handshaken(const error_code& error) {
        if (state_ == State::Done) return;
        if (error) return fail(describe(error));
        state_ = State::Open;
        tell([remote = remote_](WebSocketLink& link) { link.opened(remote); });
        read();
        if (!queue_.empty()) write();
    }

    void accepted(const error_code& error, const std::function<void(std::shared_ptr<Link>)>& handOver) {
        if (state_ == State::Done) return;
        // No one was told of this connection yet, so no one is told it failed.
        if (error) return end();
        state_ = State::Open;
        auto link = std::make_shared<WebSocketLink>(self(), remote_, true);
        owner = link;
        handOver(std::move(link));
        read();
    }

    // ---- Reading and writing ----

    void read() {
        ws_.async_read(buffer_, [self = self()](const error_code& error, std::size_t) { self->wasRead(error); });
    }

    void wasRead(const error_code& error) {
        if (state_ == State::Done) return;
        if (error) {
            if (state_ == State::Closing) return end();
            if (error == websocket::error::closed) return fail(peerReason(ws_.reason()));
            return fail(describe(error));
        }
        if (state_ == State::Open) {
            if (!ws_.got_text()) {
                buffer_.clear();
                tellEnded("binary frame");
                return beginClose(websocket::close_reason(websocket::close_code::unknown_data, "binary frame"), true);
            }
            tell([text = beast::buffers_to_string(buffer_.data())](WebSocketLink& link) { link.received(text); });
        }
        // While closing, what still arrives before the peer's close is read and dropped.
        buffer_.clear();
        read();
    }

    void write() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = self()](const error_code& error, std::size_t) { self->written(error); });
    }

    void written(const error_code& error) {
        writing_ = false;
        if (state_ == State::Done) return;
        if (error) {
            if (state_ == State::Closing) return end();
            return fail(describe(error));
        }
        queuedBytes_ -= queue_.front().size();
        queue_.pop_front();
        if (!queue_.empty()) return write();
        if (state_ == State::Closing) sendClose();
    }

    // ---- Closing ----

    // The close frame goes once the queue has gone (or, for a refusal, once the message being written has), and the
    // whole close is bounded: a peer that reads nothing more is cut off at the handshake's limit.
    void beginClose(const websocket::close_reason& frame, bool dropQueue) {
        if (state_ != State::Open) return;
        state_ = State::Closing;
        closeFrame_ = frame;
        if (dropQueue) {
            while (queue_.size() > (writing_ ? 1u : 0u)) queue_.pop_back();
            queuedBytes_ = queue_.empty() ? 0 : queue_.front().size();
        }
        deadline_.expires_after(handshakeTimeout());
        deadline_.async_wait([self = self()](const error_code& error) {
            if (!error) self->end();
        });
        if (!writing_) sendClose();
    }

    void sendClose() {
        ws_.async_close(closeFrame_, [self = self()](const error_code&) { self->end(); });
    }

    void fail(const std::string& reason) {
        if (state_ == State::Done) return;
        tellEnded(reason);
        end();
    }

    // Shuts the socket at once. Every operation still pending completes with an error, finds the state Done, and
    // lets go of the connection.
    void end() {
        state_ = State::Done;
        queue_.clear();
        queuedBytes_ = 0;
        resolver_.cancel();
        deadline_.cancel();
        websocket::stream_base::timeout off{};
        off.handshake_timeout = websocket::stream_base::none();
        off.idle_timeout = websocket::stream_base::none();
        off.keep_alive_pings = false;
        ws_.set_option(off);
        lowest().close();
    }

    // ---- The game's side ----

    template <class News>
    void tell(News news) {
        platform::postToGame([owner = owner, news = std::move(news)] {
            if (auto link = owner.lock(); link && link->listening()) news(*link);
        });
    }

    void tellEnded(const std::string& reason) {
        if (quiet_ || told_) return;
        told_ = true;
        tell([reason](WebSocketLink& link) { link.ended(reason); });
    }

    Stream ws_;
    beast::flat_buffer buffer_;
    tcp::resolver resolver_;
    // Bounds the connecting first, and a close later.
    asio::steady_timer deadline_;
    State state_ = State::Connecting;
    std::string host_, path_;
    std::uint16_t port_ = 0;
    std::string remote_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    websocket::close_reason closeFrame_;
    // The game closed the link or let it go: it hears nothing more.
    bool quiet_ = false;
    // The game was told the link ended, which it hears once.
    bool told_ = false;
    // The server's certificate is trusted but names another host.
    bool wrongName_ = false;
};

std::string endpointText(const Endpoint& endpoint) {
    const std::string host =
        endpoint.host.find(':') != std::string::npos ? "[" + endpoint.host + "]" : endpoint.host;
    return host + ":" + std::to_string(endpoint.port);
}

template <class Stream, class... StreamArgs>
std::shared_ptr<Link> startClient(const std::shared_ptr<Context>& context, const Url& url,
                                  std::shared_ptr<ssl::context> tls, StreamArgs&&... streamArgs) {
    auto connection =
        std::make_shared<ConnectionOver<Stream>>(context, std::move(tls), std::forward<StreamArgs>(streamArgs)...);
    // Until it is connected, the link names the address it was asked for.
    auto link = std::make_shared<WebSocketLink>(connection, endpointText(url.endpoint), false);
    connection->owner = link;
    track(connection);
    context->post([connection, url] { connection->startClient(url); });
    return link;
}

}  // namespace

std::shared_ptr<Link> connectWebSocket(const Url& url) {
    std::shared_ptr<Context> context = detail::context();
    if (!url.tls) return startClient<PlainStream>(context, url, nullptr, context->io);
    // The certificates are read here, on the game's thread, from the system's store or the file SSL_CERT_FILE names
    // (OpenSSL reads the variable as the store is set up).
    auto tls = std::make_shared<ssl::context>(ssl::context::tls_client);
    error_code ignored;
    tls->set_default_verify_paths(ignored);
    ssl::context& settings = *tls;
    return startClient<TlsStream>(context, url, std::move(tls), context->io, settings);
}

void serveWebSocket(const std::shared_ptr<Context>& context, asio::ip::tcp::socket socket,
                    std::function<void(std::shared_ptr<Link>)> handOver) {
    auto connection = std::make_shared<ConnectionOver<PlainStream>>(context, nullptr, std::move(socket));
    track(connection);
    connection->startServer(std::move(handOver));
}

}  // namespace net::detail
