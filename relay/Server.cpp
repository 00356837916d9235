// The relay's server: several io_contexts, each on a thread of its own, and every connection lives on one of them
// (given round-robin as it is accepted), so that its reads, writes and buffers are only ever touched by that
// thread. What the threads share (the rooms, their seats, the connections and the counts per address) is held
// under one mutex, taken once per frame for as long as it takes to find the other seat; a frame for a seat on
// another thread is posted to that thread. The room and drain timers all live on the first context. The figures
// /status and the tests read are atomics.
//
// A connection goes through three stages. It is accepted (and counted against its address at once, so that a
// flood from one machine is refused before it costs a handshake); it reads one HTTP request within the handshake
// time, which is either an upgrade to a WebSocket at /room/..., answered and seated in a room, or any other
// request, answered and closed; and seated, it reads frames and hands each to the other seat, unread. Whatever a
// client does, what the relay holds for it stays bounded: one frame being read, a queue of frames to send, and a
// token bucket.

#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>

// Boost 1.74's Asio uses std::exchange without including <utility> itself, hence the order.
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "net/RoomCode.h"
#include "relay/Relay.h"

namespace relay {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// Frames queued to a client that does not read them: past this the client is dropped, since holding more would
// let one stalled player make the relay keep everything the other sends.
constexpr std::size_t kMostQueuedBytes = 256 * 1024;
// The request line and headers of the one HTTP request a connection makes.
constexpr std::uint32_t kMostRequestBytes = 8192;
// A client whose machine vanished from the network is found by TCP's keep-alive probes (the first after this
// many seconds of silence, then every kProbeSeconds, given up after kProbes), which cost the relay nothing per
// frame: it frees the seat without waiting for the room's idle time. Beast's own idle pings would re-arm a timer
// on every frame read, which at thousands of frames a second is a good part of the relay's work.
constexpr int kSilentSeconds = 30, kProbeSeconds = 10, kProbes = 3;

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Room codes come from a generator seeded by the system's entropy, one per thread that makes codes, so that codes
// cannot be guessed from one another and relays run side by side (the tests') need no lock.
std::uint64_t randomWord() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
    }();
    return generator();
}

// A value a client chose, made fit for a log line: printable ASCII as it is, anything else as \xHH, and no more
// than 64 characters of it.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < 64; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (text.size() > 64) out += "...";
    return out + "\"";
}

class ServerImpl;
struct Room;

// A client's connection, as the server and its rooms see it, whatever stream it runs on.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ServerImpl& server, asio::io_context& home, std::string address)
        : server_(server), home_(home), address_(std::move(address)) {}
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual void start() = 0;
    // Queues a frame to send (the other seat's, or the relay's own words), in order.
    virtual void deliver(std::shared_ptr<const std::string> frame) = 0;
    // Sends what is queued, then closes the WebSocket with the code and reason.
    virtual void closeWith(websocket::close_code code, const std::string& reason) = 0;
    // Ends the connection at once, without a word.
    virtual void drop() = 0;

    void say(const std::string& words) { deliver(std::make_shared<const std::string>(words)); }
    const std::string& address() const { return address_; }
    asio::io_context& home() const { return home_; }

    // Runs `work` on the connection's own thread: at once when that is this thread, else posted to it (and run in
    // the order posted). Everything the server does to a connection goes through here.
    template <class Work>
    void onItsThread(Work&& work) {
        if (home_.get_executor().running_in_this_thread()) {
            work();
        } else {
            asio::post(home_, [self = shared_from_this(), work = std::forward<Work>(work)]() mutable { work(); });
        }
    }

    // The seat the connection holds, if any: the server's, read and written under its mutex.
    Room* room_ = nullptr;
    int seat_ = 0;

protected:
    ServerImpl& server_;
    asio::io_context& home_;
    std::string address_;
};

// A room's timer is not in it: the room may be closed on any thread, and a timer is only touched on the first
// context's (ServerImpl::timers_).
struct Room {
    explicit Room(std::string roomCode) : code(std::move(roomCode)) {}
    std::string code;
    std::array<std::shared_ptr<Connection>, 2> seats;
    Clock::time_point opened, lastFrame;
    std::uint64_t serial = 0;  // which room this is, of all opened
    bool paired = false;  // both seats were filled at some time
};

class ServerImpl final : public Server {
public:
    explicit ServerImpl(const Config& config)
        : config_(config),
          contexts_(makeContexts(config.threads)),
          acceptor_(first()),
          acceptRetry_(first()),
          drainTimer_(first()),
          trimTimer_(first()) {
        if (!config_.log) config_.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        // Every context runs until the drain is over, a thread with no client yet among them.
        for (auto& context : contexts_) guards_.emplace_back(context->get_executor());
    }

    ~ServerImpl() override {
        // The connections still held by handlers that never ran go with the io_contexts; they must find the server
        // as it is, but not stop it or touch the rooms.
        {
            std::lock_guard<std::recursive_mutex> hold(mutex_);
            destroying_ = true;
            rooms_.clear();
        }
        timers_.clear();
    }

    bool open(std::string& error) {
        error_code ec;
        const auto address = asio::ip::make_address(config_.listen, ec);
        if (ec) {
            error = "'" + config_.listen + "' is not an IP address";
            return false;
        }
        if (config_.certFile && config_.keyFile && !openTls(error)) return false;
        const tcp::endpoint endpoint(address, config_.port);
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error = "cannot listen on " + config_.listen + ":" + std::to_string(config_.port) + ": " + ec.message();
            return false;
        }
        port_ = acceptor_.local_endpoint(ec).port();
        accept();
        return true;
    }

    std::uint16_t port() const override { return port_; }
    void run() override {
        std::vector<std::thread> others;
        for (std::size_t i = 1; i < contexts_.size(); ++i)
            others.emplace_back([context = contexts_[i].get()] { context->run(); });
        first().run();
        for (auto& thread : others) thread.join();
    }
    void drain() override {
        asio::post(first(), [this] { beginDrain(); });
    }

    Status status() const override {
        Status s;
        s.rooms = rooms_count_.load();
        s.clients = clients_.load();
        s.bytesIn = bytesIn_.load();
        s.bytesOut = bytesOut_.load();
        s.refusals = refusals_.load();
        s.roomsOpened = roomsOpened_.load();
        return s;
    }

    const Limits& limits() const { return config_.limits; }
    ssl::context* tls() { return tls_ ? &*tls_ : nullptr; }
    void countIn(std::size_t bytes) { bytesIn_ += bytes; }
    void countOut(std::size_t bytes) { bytesOut_ += bytes; }

    // One line at a time, whichever thread logs it, so that the log's own function needs no lock of its own.
    void log(const std::string& line) {
        std::lock_guard<std::mutex> hold(logMutex_);
        config_.log(line);
    }

    void refuse(Connection& client, websocket::close_code code, const std::string& word,
                const std::string& detail = {}) {
        ++refusals_;
        log("refused " + client.address() + ": " + word + detail);
        client.closeWith(code, word);
    }

    std::string statusJson() const {
        const Status s = status();
        return "{\"rooms\":" + std::to_string(s.rooms) + ",\"clients\":" + std::to_string(s.clients) +
               ",\"bytesIn\":" + std::to_string(s.bytesIn) + ",\"bytesOut\":" + std::to_string(s.bytesOut) +
               ",\"refusals\":" + std::to_string(s.refusals) + ",\"roomsOpened\":" + std::to_string(s.roomsOpened) +
               "}";
    }

    // A WebSocket just opened at `target`: seat it in its room, or refuse it.
    void seat(const std::shared_ptr<Connection>& client, std::string_view target) {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        if (draining_) {
            client->drop();
            return;
        }
        if (const auto query = target.find('?'); query != std::string_view::npos) target = target.substr(0, query);
        constexpr std::string_view prefix = "/room/";
        if (target.substr(0, prefix.size()) != prefix) {
            refuse(*client, websocket::close_code::policy_error, "bad-path", " " + quoted(target));
            return;
        }
        const std::string_view asked = target.substr(prefix.size());
        if (clients_.load() >= static_cast<std::uint64_t>(config_.limits.clients)) {
            refuse(*client, websocket::close_code::try_again_later, "too-many-connections");
            return;
        }
        Room* room = nullptr;
        if (asked == "new") {
            room = openRoom(*client);
            if (!room) return;
        } else {
            const auto code = net::normaliseRoomCode(asked);
            const auto found = code ? rooms_.find(*code) : rooms_.end();
            if (found == rooms_.end()) {
                refuse(*client, websocket::close_code::policy_error, "no-room", " " + quoted(asked));
                return;
            }
            room = found->second.get();
            if (room->seats[0] && room->seats[1]) {
                refuse(*client, websocket::close_code::policy_error, "room-full", " (room " + room->code + ")");
                return;
            }
            log("room " + room->code + " joined by " + client->address());
        }
        const int seat = room->seats[0] ? 1 : 0;
        room->seats[static_cast<std::size_t>(seat)] = client;
        client->room_ = room;
        client->seat_ = seat;
        ++clients_;
        client->say("relay room code=" + room->code);
        if (room->seats[0] && room->seats[1]) {
            room->paired = true;
            room->lastFrame = Clock::now();
            log("room " + room->code + " paired");
            for (auto& each : room->seats) {
                Connection* seated = each.get();
                seated->onItsThread([seated] { seated->say("relay paired"); });
            }
            armRoomTimer(*room);
        }
    }

    // A seated client's frame, for the other seat; dropped when that seat is empty.
    void forward(Connection& from, std::shared_ptr<const std::string> frame) {
        const auto now = Clock::now();
        std::shared_ptr<Connection> other;  // a copy: delivering can end the other connection, which then leaves
        {
            std::lock_guard<std::recursive_mutex> hold(mutex_);
            Room* room = from.room_;
            if (!room) return;
            other = room->seats[static_cast<std::size_t>(1 - from.seat_)];
            if (!other) return;
            room->lastFrame = now;
        }
        Connection* to = other.get();
        to->onItsThread([to, frame = std::move(frame)]() mutable { to->deliver(std::move(frame)); });
    }

    // A seated client's connection ended: its seat stays open for it to come back.
    void leave(Connection& client) {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        Room* room = client.room_;
        if (!room) return;
        client.room_ = nullptr;
        --clients_;
        log("room " + room->code + ": a seat left (" + client.address() + ")");
        auto& seat = room->seats[static_cast<std::size_t>(client.seat_)];
        const auto keep = std::move(seat);  // the client may be its own last owner here
        const auto other = room->seats[static_cast<std::size_t>(1 - client.seat_)];
        if (other) {
            Connection* stays = other.get();
            stays->onItsThread([stays] { stays->say("relay peer-gone"); });
        } else {
            closeRoom(*room, "empty");
        }
    }

    // Every connection, from accepting it to its end, for the per-address count and the drain.
    void remember(const std::shared_ptr<Connection>& client) {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        connections_[client.get()] = client;
    }
    void forget(Connection* client) {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        connections_.erase(client);
        const auto counted = perAddress_.find(client->address());
        if (counted != perAddress_.end() && --counted->second <= 0) perAddress_.erase(counted);
        if (draining_ && connections_.empty() && !destroying_) finishDrain();
    }

private:
    bool openTls(std::string& error) {
        tls_.emplace(ssl::context::tls_server);
        error_code ec;
        tls_->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                              ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                          ec);
        // OpenSSL's buffers of an idle connection are given back, which is most of a TLS client's memory.
        SSL_CTX_set_mode(tls_->native_handle(), SSL_MODE_RELEASE_BUFFERS);
        if (!ec) tls_->use_certificate_chain_file(*config_.certFile, ec);
        if (ec) {
            error = "cannot use the certificate " + *config_.certFile + ": " + ec.message();
            return false;
        }
        tls_->use_private_key_file(*config_.keyFile, ssl::context::pem, ec);
        if (ec || SSL_CTX_check_private_key(tls_->native_handle()) != 1) {
            error = "cannot use the key " + *config_.keyFile + (ec ? ": " + ec.message() : ": it does not match");
            return false;
        }
        return true;
    }

    static std::vector<std::unique_ptr<asio::io_context>> makeContexts(int threads) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (int i = 0; i < std::max(1, threads); ++i) made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }
    // The context of the listener, the room timers and the drain.
    asio::io_context& first() { return *contexts_.front(); }

    // Runs `work` on the first context's thread: at once when that is this thread, else posted to it.
    template <class Work>
    void onFirstThread(Work&& work) {
        if (first().get_executor().running_in_this_thread()) {
            work();
        } else {
            asio::post(first(), std::forward<Work>(work));
        }
    }

    void accept();
    void accepted(asio::io_context& home, tcp::socket socket);

    Room* openRoom(Connection& client) {
        if (rooms_.size() >= static_cast<std::size_t>(config_.limits.rooms)) {
            refuse(client, websocket::close_code::try_again_later, "too-many-rooms");
            return nullptr;
        }
        std::string code;
        for (int tries = 0; tries < 100 && (code.empty() || rooms_.count(code)); ++tries)
            code = net::makeRoomCode(&randomWord);
        if (rooms_.count(code)) {
            refuse(client, websocket::close_code::try_again_later, "too-many-rooms");
            return nullptr;
        }
        auto room = std::make_unique<Room>(code);
        room->opened = room->lastFrame = Clock::now();
        room->serial = ++roomsOpened_;
        Room* made = room.get();
        rooms_.emplace(code, std::move(room));
        rooms_count_ = rooms_.size();
        log("room " + code + " opened by " + client.address());
        armRoomTimer(*made);
        return made;
    }

    // The room's one timer waits for the earlier of its two ends: no frame for the idle time, and (until it is
    // paired) no second player for the lonely time. A frame does not touch the timer; the timer, when it fires,
    // looks at when the last frame passed and waits again if that was recent.
    // From any thread, under the mutex; the timer itself is set on the first context's.
    void armRoomTimer(Room& room) {
        onFirstThread([this, code = room.code] { armRoomTimerHere(code); });
    }

    void armRoomTimerHere(const std::string& code) {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        const auto open = rooms_.find(code);
        if (open == rooms_.end()) return;
        Room& room = *open->second;
        auto due = room.lastFrame + seconds(config_.limits.idleRoomSeconds);
        if (!room.paired) due = std::min(due, room.opened + seconds(config_.limits.lonelySeconds));
        // A code can come back for a new room before the old room's timer is gone; the new room gets its own.
        auto& timer = timers_[code];
        if (!timer.second || timer.first != room.serial)
            timer = {room.serial, std::make_unique<asio::steady_timer>(first())};
        timer.second->expires_at(due);
        timer.second->async_wait([this, code](const error_code& ec) {
            if (ec) return;
            std::lock_guard<std::recursive_mutex> hold(mutex_);
            const auto found = rooms_.find(code);
            if (found == rooms_.end()) return;
            Room& room = *found->second;
            const auto now = Clock::now();
            const bool idle = now >= room.lastFrame + seconds(config_.limits.idleRoomSeconds);
            const bool lonely = !room.paired && now >= room.opened + seconds(config_.limits.lonelySeconds);
            if (idle || lonely) {
                closeRoom(room, "idle");
            } else {
                armRoomTimerHere(code);
            }
        });
    }

    // Closes the room, telling whoever is seated why (`reason` is a word of the relay's: "idle", "draining"; for
    // "empty" nobody is left to tell).
    // Under the mutex, on any thread.
    void closeRoom(Room& room, const std::string& reason) {
        const std::string code = room.code;
        const std::uint64_t serial = room.serial;
        log("room " + code + " closed (" + reason + ")");
        const auto closeCode =
            reason == "draining" ? websocket::close_code::going_away : websocket::close_code::normal;
        for (auto& seat : room.seats) {
            if (!seat) continue;
            seat->room_ = nullptr;
            --clients_;
            Connection* seated = seat.get();
            seated->onItsThread([seated, reason, closeCode] {
                seated->say("relay closing reason=" + reason);
                seated->closeWith(closeCode, reason);
            });
        }
        rooms_.erase(code);
        rooms_count_ = rooms_.size();
        onFirstThread([this, code, serial] {
            const auto timer = timers_.find(code);
            if (timer != timers_.end() && timer->second.first == serial) timers_.erase(timer);
        });
        giveMemoryBack();
    }

    // Memory freed by the rooms that closed goes back to the system, at most once a second: a relay that had a busy
    // evening should not hold its peak all night.
    // Under the mutex, on any thread; the trim's timer and its time are the first context's.
    void giveMemoryBack() {
        if (trimDue_ || draining_) return;
        trimDue_ = true;
        onFirstThread([this] {
            {
                std::lock_guard<std::recursive_mutex> hold(mutex_);
                if (draining_) {
                    trimDue_ = false;
                    return;
                }
            }
            // At once when the last trim was a second ago or more: a timer due in the past is due now.
            trimTimer_.expires_at(lastTrim_ + std::chrono::seconds(1));
            trimTimer_.async_wait([this](const error_code& ec) {
                {
                    std::lock_guard<std::recursive_mutex> hold(mutex_);
                    trimDue_ = false;
                }
                if (ec) return;
                ::malloc_trim(0);
                lastTrim_ = Clock::now();
            });
        });
    }

    // On the first context's thread.
    void beginDrain() {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        if (draining_) return;
        draining_ = true;
        log("draining: " + std::to_string(clients_.load()) + " clients told");
        error_code ignored;
        acceptor_.close(ignored);
        acceptRetry_.cancel();
        trimTimer_.cancel();
        // Connections still in their handshake, or answering /status, hear nothing more.
        std::vector<std::shared_ptr<Connection>> unseated;
        for (auto& [raw, weak] : connections_)
            if (auto client = weak.lock(); client && !client->room_) unseated.push_back(client);
        std::vector<Room*> open;
        for (auto& [code, room] : rooms_) open.push_back(room.get());
        for (Room* room : open) closeRoom(*room, "draining");
        for (auto& client : unseated) {
            Connection* dropped = client.get();
            dropped->onItsThread([dropped] { dropped->drop(); });
        }
        if (connections_.empty()) finishDrain();
        if (drained_) return;
        drainTimer_.expires_after(seconds(config_.drainSeconds));
        drainTimer_.async_wait([this](const error_code& ec) {
            if (ec) return;
            std::lock_guard<std::recursive_mutex> hold(mutex_);
            std::vector<std::shared_ptr<Connection>> left;
            for (auto& [raw, weak] : connections_)
                if (auto client = weak.lock()) left.push_back(client);
            for (auto& client : left) {
                Connection* dropped = client.get();
                dropped->onItsThread([dropped] { dropped->drop(); });
            }
            // Each context stops after the drops posted to it, so that every socket is closed before its thread
            // ends.
            for (auto& context : contexts_) asio::post(*context, [raw = context.get()] { raw->stop(); });
        });
    }

    // Under the mutex, on any thread: the last connection is gone, and every context ends once its thread is idle.
    void finishDrain() {
        if (drained_) return;
        drained_ = true;
        onFirstThread([this] {
            drainTimer_.cancel();
            trimTimer_.cancel();
        });
        log("drained");
        for (auto& guard : guards_) guard.reset();
    }

    // Declared before the io_contexts, so that the connections their handlers still hold when they go find them.
    // The mutex holds the rooms and their seats, the connections, the counts per address and the flags; the log's
    // mutex only the log (taken under the other, never the other way).
    mutable std::recursive_mutex mutex_;
    std::mutex logMutex_;
    Config config_;
    std::optional<ssl::context> tls_;
    std::unordered_map<Connection*, std::weak_ptr<Connection>> connections_;
    std::unordered_map<std::string, int> perAddress_;
    bool draining_ = false, drained_ = false, destroying_ = false, trimDue_ = false;
    std::atomic<std::uint64_t> rooms_count_{0}, clients_{0}, bytesIn_{0}, bytesOut_{0}, refusals_{0},
        roomsOpened_{0};
    std::uint16_t port_ = 0;
    Clock::time_point lastTrim_{};  // the first context's

    std::vector<std::unique_ptr<asio::io_context>> contexts_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
    std::size_t nextContext_ = 0;          // the first context's: where the next accepted socket goes
    std::optional<tcp::socket> accepting_;  // the first context's: the socket being accepted into
    tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_, drainTimer_, trimTimer_;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
    // The first context's alone: each open room's timer, with the serial of the room it is for.
    std::unordered_map<std::string, std::pair<std::uint64_t, std::unique_ptr<asio::steady_timer>>> timers_;
};

Connection::~Connection() { server_.forget(this); }

// One client on a stream: beast::tcp_stream for ws://, beast::ssl_stream over it for wss://.
template <class Stream>
class Client final : public Connection {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... Args>
    Client(ServerImpl& server, asio::io_context& home, std::string address, Args&&... args)
        : Connection(server, home, std::move(address)), ws_(std::forward<Args>(args)...) {}

    void start() override {
        beast::get_lowest_layer(ws_).expires_after(seconds(server_.limits().handshakeSeconds));
        if constexpr (kTls) {
            ws_.next_layer().async_handshake(ssl::stream_base::server, [self = self()](const error_code& ec) {
                if (ec) return self->end();
                self->readRequest();
            });
        } else {
            readRequest();
        }
    }

    void deliver(std::shared_ptr<const std::string> frame) override {
        if (closing_ || !open_) return;
        queuedBytes_ += frame->size();
        if (queuedBytes_ > kMostQueuedBytes) {
            server_.log("dropped " + address_ + ": it stopped reading");
            drop();
            return;
        }
        queue_.push_back(std::move(frame));
        if (!writing_) writeNext();
    }

    void closeWith(websocket::close_code code, const std::string& reason) override {
        if (closing_) return;
        closing_ = true;
        if (!open_) {
            drop();
            return;
        }
        closeReason_ = websocket::close_reason(code, reason);
        if (!writing_) startClose();
    }

    void drop() override {
        closeSocket();
        end();
    }

private:
    std::shared_ptr<Client> self() { return std::static_pointer_cast<Client>(shared_from_this()); }

    void readRequest() {
        parser_.emplace();
        parser_->header_limit(kMostRequestBytes);
        parser_->body_limit(0);
        http::async_read(ws_.next_layer(), buffer_, *parser_,
                         [self = self()](const error_code& ec, std::size_t) {
                             if (ec) return self->end();
                             self->requested();
                         });
    }

    void requested() {
        request_.emplace(parser_->release());
        parser_.reset();
        if (!websocket::is_upgrade(*request_)) {
            answer();
            return;
        }
        // From here the WebSocket keeps its own time: the rest of the handshake, and the close's.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = seconds(server_.limits().handshakeSeconds);
        timeout.idle_timeout = websocket::stream_base::none();
        timeout.keep_alive_pings = false;
        ws_.set_option(timeout);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "kestrin-relay"); }));
        // Frames are bounded by the read below, which refuses a large one in the relay's own words.
        ws_.read_message_max(0);
        ws_.auto_fragment(false);
        // A ping costs a client a frame of its allowance like any frame, so that pings cannot flood the relay.
        ws_.control_callback([weak = std::weak_ptr<Connection>(shared_from_this())](websocket::frame_type kind,
                                                                                   beast::string_view) {
            if (kind != websocket::frame_type::ping) return;
            if (auto self = std::static_pointer_cast<Client>(weak.lock()); self && !self->takeFrame()) {
                asio::post(self->ws_.get_executor(), [self] {
                    if (!self->closing_) self->server_.refuse(*self, websocket::close_code::policy_error, "too-fast");
                });
            }
        });
        ws_.async_accept(*request_, [self = self()](const error_code& ec) {
            if (ec) return self->end();
            self->opened();
        });
    }

    void opened() {
        open_ = true;
        const std::string target(request_->target());
        request_.reset();
        buffer_ = beast::flat_buffer();
        tokens_ = 2.0 * server_.limits().framesPerSecond;
        refilled_ = Clock::now();
        server_.seat(shared_from_this(), target);
        if (!closing_) readFrame();
    }

    // Anything but an upgrade is one request and its answer: the counts at /status, else nothing here.
    void answer() {
        auto response = std::make_shared<http::response<http::string_body>>();
        response->version(request_->version());
        response->set(http::field::server, "kestrin-relay");
        if (request_->method() == http::verb::get && request_->target() == "/status") {
            response->result(http::status::ok);
            response->set(http::field::content_type, "application/json");
            response->body() = server_.statusJson() + "\n";
        } else {
            response->result(http::status::not_found);
            response->set(http::field::content_type, "text/plain");
            response->body() = "not found\n";
        }
        response->keep_alive(false);
        response->prepare_payload();
        request_.reset();
        http::async_write(ws_.next_layer(), *response,
                          [self = self(), response](const error_code&, std::size_t) { self->finishAnswer(); });
    }

    void finishAnswer() {
        if constexpr (kTls) {
            ws_.next_layer().async_shutdown([self = self()](const error_code&) { self->drop(); });
        } else {
            drop();
        }
    }

    void readFrame() {
        const std::size_t limit = server_.limits().frameBytes + 1 - buffer_.size();
        ws_.async_read_some(buffer_, limit, [self = self()](const error_code& ec, std::size_t bytes) {
            self->read(ec, bytes);
        });
    }

    void read(const error_code& ec, std::size_t bytes) {
        if (ec) return end();
        server_.countIn(bytes);
        if (closing_) {
            buffer_.consume(buffer_.size());
            return readFrame();
        }
        const Limits& limits = server_.limits();
        if (ws_.got_binary())
            return server_.refuse(*this, websocket::close_code::policy_error, "bad-frame", " (binary)");
        if (buffer_.size() > limits.frameBytes)
            return server_.refuse(*this, websocket::close_code::policy_error, "frame-too-large");
        // A frame that begins as the relay's own words would pass for them at the other end.
        constexpr std::string_view words = "relay";
        const auto data = static_cast<const char*>(buffer_.data().data());
        if (buffer_.size() >= words.size() && std::string_view(data, words.size()) == words)
            return server_.refuse(*this, websocket::close_code::policy_error, "bad-frame", " (the relay's words)");
        if (!ws_.is_message_done()) return readFrame();
        if (!takeFrame()) return server_.refuse(*this, websocket::close_code::policy_error, "too-fast");
        auto frame = std::make_shared<const std::string>(data, buffer_.size());
        buffer_.consume(buffer_.size());
        // A large frame's room is given back rather than kept for every frame after it.
        if (buffer_.capacity() > 2048) buffer_.shrink_to_fit();
        server_.forward(*this, std::move(frame));
        if (!closing_) readFrame();
    }

    // The token bucket: framesPerSecond tokens a second, up to twice that held.
    bool takeFrame() {
        const auto now = Clock::now();
        const double perSecond = server_.limits().framesPerSecond;
        tokens_ = std::min(2 * perSecond,
                           tokens_ + perSecond * std::chrono::duration<double>(now - refilled_).count());
        refilled_ = now;
        if (tokens_ < 1) return false;
        tokens_ -= 1;
        return true;
    }

    void writeNext() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(asio::buffer(*queue_.front()), [self = self()](const error_code& ec, std::size_t bytes) {
            self->written(ec, bytes);
        });
    }

    void written(const error_code& ec, std::size_t bytes) {
        writing_ = false;
        if (ec) return drop();
        server_.countOut(bytes);
        queuedBytes_ -= queue_.front()->size();
        queue_.erase(queue_.begin());
        if (!queue_.empty()) return writeNext();
        if (closeReason_ && !closeStarted_) startClose();
    }

    void startClose() {
        closeStarted_ = true;
        queue_.clear();
        queuedBytes_ = 0;
        // However the close goes (answered, timed out, the connection lost), the connection is over after it.
        ws_.async_close(*closeReason_, [self = self()](const error_code&) { self->drop(); });
    }

    // The connection is over, however it ended: its seat is left, and the client goes once the last handler holding
    // it has run.
    void end() {
        if (ended_) return;
        ended_ = true;
        closing_ = true;
        server_.leave(*this);
        closeSocket();
    }

    // Whatever is pending on the socket completes with an error, and the handlers let go of the client.
    void closeSocket() {
        closing_ = true;
        error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close();
    }

    websocket::stream<Stream> ws_;
    beast::flat_buffer buffer_;  // the HTTP request, then each frame as it comes in
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::request<http::empty_body>> request_;
    std::vector<std::shared_ptr<const std::string>> queue_;
    std::size_t queuedBytes_ = 0;
    std::optional<websocket::close_reason> closeReason_;
    double tokens_ = 0;
    Clock::time_point refilled_{};
    bool open_ = false, writing_ = false, closing_ = false, closeStarted_ = false, ended_ = false;
};

// On the first context's thread. Each accepted socket is made on the next context in turn, whose thread then does
// everything the connection needs.
void ServerImpl::accept() {
    asio::io_context& home = *contexts_[nextContext_];
    nextContext_ = (nextContext_ + 1) % contexts_.size();
    accepting_.emplace(home);
    acceptor_.async_accept(*accepting_, [this, &home](const error_code& ec) {
        if (ec == asio::error::operation_aborted || draining_) return;
        if (ec) {
            // Out of file descriptors, most likely: wait a little rather than spin on a listener that stays ready.
            log("cannot accept: " + ec.message());
            acceptRetry_.expires_after(std::chrono::milliseconds(100));
            acceptRetry_.async_wait([this](const error_code& waited) {
                if (!waited && !draining_) accept();
            });
            return;
        }
        tcp::socket socket = std::move(*accepting_);
        accepting_.reset();
        accepted(home, std::move(socket));
        accept();
    });
}

void ServerImpl::accepted(asio::io_context& home, tcp::socket socket) {
    std::unique_lock<std::recursive_mutex> hold(mutex_);
    error_code ec;
    auto address = socket.remote_endpoint(ec).address();
    if (ec) return;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    std::string key = address.to_string();
    int& open = perAddress_[key];
    if (open >= config_.limits.connectionsPerAddress) {
        // Refused before any handshake, so that one machine's flood costs the relay as little as possible.
        ++refusals_;
        log("refused " + key + ": too-many-connections from this address");
        // The body is the relay's word for it, for a client that shows why it could not join.
        static constexpr std::string_view busy =
            "HTTP/1.1 429 Too Many Requests\r\nContent-Type: text/plain\r\nContent-Length: 21\r\n"
            "Connection: close\r\n\r\ntoo-many-connections\n";
        socket.non_blocking(true, ec);
        socket.write_some(asio::buffer(busy.data(), busy.size()), ec);
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
        return;
    }
    ++open;
    socket.set_option(asio::socket_base::keep_alive(true), ec);
    socket.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPIDLE>(kSilentSeconds), ec);
    socket.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPINTVL>(kProbeSeconds), ec);
    socket.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPCNT>(kProbes), ec);
    // The relay's frames are small and each is due at once.
    socket.set_option(tcp::no_delay(true), ec);
    std::shared_ptr<Connection> client;
    if (tls_) {
        client = std::make_shared<Client<beast::ssl_stream<beast::tcp_stream>>>(*this, home, std::move(key),
                                                                                std::move(socket), *tls_);
    } else {
        client = std::make_shared<Client<beast::tcp_stream>>(*this, home, std::move(key), std::move(socket));
    }
    remember(client);
    hold.unlock();
    Connection* started = client.get();
    started->onItsThread([started] { started->start(); });
}

}  // namespace

std::unique_ptr<Server> Server::create(const Config& config, std::string& error) {
    auto server = std::make_unique<ServerImpl>(config);
    if (!server->open(error)) return nullptr;
    return server;
}

}  // namespace relay
