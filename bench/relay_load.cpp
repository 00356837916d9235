// The relay under the load of a busy evening: ROOMS rooms (2000 by default, so 4000 clients) on the loopback, every
// client sending a 60-byte aim message 20 times a second for SECONDS (60 by default), as a player dragging the bow
// does. It measures what the relay adds to each message's way (the time from one client's send to the other's
// receipt, p50, p99 and the worst), the relay's CPU (percent of one core), its memory before, with every client
// connected, while they send, and after all have left (then again for a second wave of the same rooms, which
// reuses what the first left), and prints each as a line `name value`.
//
// The relay runs in a child made by fork() before any thread starts, so that its memory and CPU, read from
// /proc/PID/status and /proc/PID/stat, are its own alone; the clients run on a few threads of this process, each
// with its own io_context, so that they are not what limits the figures. Everything is bounded: the run ends by
// itself after SECONDS and the time to open and close the rooms, and a watchdog ends it (and the relay) if that
// goes wrong.
//
//   bench_relay_load [--rooms N] [--seconds S] [--threads N] [--relay-threads N] [--floor]
//
// --threads is the clients' threads, --relay-threads the relay's (its own default unless given).
//
// --floor runs the same clients against a bare forwarder instead (see BareForwarder), and names every figure with
// _floor after it: what is left between the two is the relay's own work.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Boost 1.74's Asio uses std::exchange without including <utility> itself, hence the order.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "relay/Relay.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

constexpr auto kSendEvery = std::chrono::milliseconds(50);  // 20 a second
constexpr std::size_t kFrameBytes = 60;
constexpr int kOpeningAtOnce = 32;  // rooms being opened at once by each client thread
// Latencies are counted in microseconds up to this; longer ones count in the last bucket (the worst is kept
// exactly besides).
constexpr std::size_t kLatencyBuckets = 1000000;

long long nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// What /proc says of the relay: its resident memory in kB, and the CPU it has used in clock ticks.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// User and system time apart: on the loopback most of a forward's cost is the kernel's, in the send that hands the
// frame to the other client's socket.
struct CpuTicks {
    long long user = 0, system = 0;
};

CpuTicks cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::atoll(field.c_str());
        if (index == 15) stime = std::atoll(field.c_str());
    }
    return {utime, stime};
}

// The relay's /status, from this process (one more connection from the loopback); "" when it did not answer.
std::string relayStatus(std::uint16_t port) {
    asio::io_context context;
    beast::tcp_stream stream(context);
    stream.expires_after(std::chrono::seconds(5));
    std::string body;
    http::request<http::empty_body> request(http::verb::get, "/status", 11);
    request.set(http::field::host, "127.0.0.1");
    http::response<http::string_body> response;
    beast::flat_buffer buffer;
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&](const error_code& ec) {
        if (ec) return;
        http::async_write(stream, request, [&](const error_code& ec, std::size_t) {
            if (ec) return;
            http::async_read(stream, buffer, response, [&](const error_code& ec, std::size_t) {
                if (!ec) body = response.body();
            });
        });
    });
    context.run();
    return body;
}

long statusField(const std::string& json, const std::string& name) {
    const auto at = json.find("\"" + name + "\":");
    return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + name.size() + 3, nullptr, 10);
}

// One client thread's clients, its own io_context and its own count of latencies.
class ClientThread {
public:
    struct Client {
        explicit Client(asio::io_context& context) : ws(context), timer(context) {}
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer in;
        std::string out;
        asio::steady_timer timer;
        bool writing = false, ready = false;
        std::uint64_t sequence = 0;
    };

    ClientThread(std::uint16_t port, std::vector<int> rooms) : port_(port), rooms_(std::move(rooms)) {
        latency_.assign(kLatencyBuckets + 1, 0);
    }

    void start() {
        thread_ = std::thread([this] {
            auto guard = asio::make_work_guard(context_);
            for (int i = 0; i < kOpeningAtOnce; ++i) openNextRoom();
            context_.run();
        });
    }
    void join() { thread_.join(); }

    // From the main thread: every client starts sending, each at its own moment of the first 50 ms.
    void startSending(Clock::time_point until) {
        asio::post(context_, [this, until] {
            until_ = until;
            std::mt19937 random(static_cast<unsigned>(rooms_.empty() ? 0 : rooms_.front()));
            for (auto& client : clients_) {
                client->timer.expires_after(std::chrono::microseconds(random() % 50000));
                tick(*client);
            }
        });
    }

    // From the main thread: every client closes; the thread ends once all are closed, or after `seconds`.
    void closeAll(double seconds) {
        asio::post(context_, [this, seconds] {
            closing_ = true;
            for (auto& client : clients_) {
                client->timer.cancel();
                if (client->ready) {
                    client->ws.async_close(websocket::close_code::normal, [](const error_code&) {});
                }
            }
            deadline_ = std::make_unique<asio::steady_timer>(context_);
            deadline_->expires_after(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
            deadline_->async_wait([this](const error_code&) { context_.stop(); });
            stopWhenClosed();
        });
    }

    int paired() const { return paired_.load(); }
    int failed() const { return failed_.load(); }
    std::uint64_t sent() const { return sent_; }
    std::uint64_t received() const { return received_; }
    std::uint64_t skipped() const { return skipped_; }
    const std::vector<std::uint64_t>& latency() const { return latency_; }
    long long worstNanoseconds() const { return worst_; }

private:
    void openNextRoom() {
        if (next_ >= rooms_.size()) return;
        ++next_;
        auto host = std::make_shared<Client>(context_);
        auto guest = std::make_shared<Client>(context_);
        clients_.push_back(host);
        clients_.push_back(guest);
        connect(host, "/room/new", [this, host, guest](bool ok) {
            if (!ok) return roomFailed();
            read(host, [this, host, guest](bool ok, std::string words) {
                const std::string prefix = "relay room code=";
                if (!ok || words.rfind(prefix, 0) != 0) return roomFailed();
                connect(guest, "/room/" + words.substr(prefix.size()), [this, host, guest](bool ok) {
                    if (!ok) return roomFailed();
                    read(guest, [this, host, guest](bool ok, std::string) {
                        if (!ok) return roomFailed();
                        read(guest, [this, host, guest](bool ok, std::string words) {
                            if (!ok || words != "relay paired") return roomFailed();
                            read(host, [this, host, guest](bool ok, std::string words) {
                                if (!ok || words != "relay paired") return roomFailed();
                                host->ready = guest->ready = true;
                                receive(host);
                                receive(guest);
                                ++paired_;
                                openNextRoom();
                            });
                        });
                    });
                });
            });
        });
    }

    void roomFailed() {
        ++failed_;
        openNextRoom();
    }

    template <class Done>
    void connect(const std::shared_ptr<Client>& client, std::string path, Done done) {
        beast::get_lowest_layer(client->ws).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(client->ws).async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_),
            [client, path = std::move(path), done](const error_code& ec) mutable {
                if (ec) return done(false);
                beast::get_lowest_layer(client->ws).expires_never();
                client->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
                client->ws.async_handshake("127.0.0.1", path, [client, done](const error_code& ec) mutable {
                    done(!ec);
                });
            });
    }

    template <class Done>
    void read(const std::shared_ptr<Client>& client, Done done) {
        client->ws.async_read(client->in, [client, done](const error_code& ec, std::size_t) mutable {
            std::string words = beast::buffers_to_string(client->in.data());
            client->in.consume(client->in.size());
            done(!ec, std::move(words));
        });
    }

    // The other seat's frames, each carrying the moment it was sent.
    void receive(const std::shared_ptr<Client>& client) {
        client->ws.async_read(client->in, [this, client](const error_code& ec, std::size_t) {
            if (ec) {
                client->ready = false;
                if (closing_) stopWhenClosed();
                return;
            }
            const auto data = static_cast<const char*>(client->in.data().data());
            if (client->in.size() > 4 && std::string_view(data, 4) == "aim ") {
                const long long sentAt = std::strtoll(data + 4, nullptr, 10);
                const long long took = nowNanoseconds() - sentAt;
                ++latency_[std::min<std::size_t>(static_cast<std::size_t>(std::max(0LL, took / 1000)), kLatencyBuckets)];
                worst_ = std::max(worst_, took);
                ++received_;
            }
            client->in.consume(client->in.size());
            receive(client);
        });
    }

    void tick(Client& client) {
        client.timer.async_wait([this, &client](const error_code& ec) {
            if (ec || closing_ || !client.ready) return;
            if (Clock::now() >= until_) return;
            if (client.writing) {
                ++skipped_;
            } else {
                send(client);
            }
            client.timer.expires_at(client.timer.expiry() + kSendEvery);
            tick(client);
        });
    }

    void send(Client& client) {
        // An aim message as the game sends one while the bow is drawn, 60 bytes with the moment it left.
        char text[96];
        const int length = std::snprintf(text, sizeof text, "aim %019lld angle=0.785 power=0.612 seq=%08llu",
                                         nowNanoseconds(), static_cast<unsigned long long>(client.sequence++));
        client.out.assign(text, static_cast<std::size_t>(std::max(0, length)));
        client.out.resize(kFrameBytes, ' ');
        client.writing = true;
        client.ws.text(true);
        client.ws.async_write(asio::buffer(client.out), [this, &client](const error_code& ec, std::size_t) {
            client.writing = false;
            if (!ec) ++sent_;
        });
    }

    void stopWhenClosed() {
        for (const auto& client : clients_)
            if (client->ready) return;
        context_.stop();
    }

    std::uint16_t port_;
    std::vector<int> rooms_;
    std::size_t next_ = 0;
    asio::io_context context_{1};
    std::vector<std::shared_ptr<Client>> clients_;
    std::unique_ptr<asio::steady_timer> deadline_;
    std::atomic<int> paired_{0}, failed_{0};
    Clock::time_point until_{};
    bool closing_ = false;
    std::uint64_t sent_ = 0, received_ = 0, skipped_ = 0;
    std::vector<std::uint64_t> latency_;
    long long worst_ = 0;
    std::thread thread_;
};

double percentileMs(const std::vector<std::uint64_t>& counts, double fraction) {
    std::uint64_t total = 0;
    for (auto n : counts) total += n;
    if (total == 0) return -1;
    const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total));
    std::uint64_t seen = 0;
    for (std::size_t us = 0; us < counts.size(); ++us) {
        seen += counts[us];
        if (seen > wanted) return static_cast<double>(us) / 1000.0;
    }
    return static_cast<double>(counts.size()) / 1000.0;
}

// The relay's process: bound before it tells the parent its port, and ended by the parent (or with it).
[[noreturn]] void runRelay(int rooms, int relayThreads, int tellPort) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    relay::Config config;
    config.listen = "127.0.0.1";
    config.port = 0;
    config.limits.rooms = rooms + 16;
    config.limits.clients = 2 * rooms + 32;
    config.limits.connectionsPerAddress = 2 * rooms + 64;  // every client comes from 127.0.0.1
    config.log = [](const std::string&) {};
    if (relayThreads > 0) config.threads = relayThreads;
    std::string error;
    auto server = relay::Server::create(config, error);
    const std::uint16_t port = server ? server->port() : 0;
    if (::write(tellPort, &port, sizeof port) != sizeof port || !server) ::_exit(1);
    ::close(tellPort);
    server->run();
    ::_exit(0);
}


// The floor: the same clients against a forwarder that does nothing but pair by code and forward, on the same
// Beast and Asio and one thread, without the relay's limits, counts, timers or log. What the relay measures above
// it is what its own work costs; what they share is the machine's (the loopback's sends and the wake-ups of the
// threads that receive them).
class BareForwarder {
public:
    explicit BareForwarder(asio::io_context& context) : acceptor_(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        accept();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    struct Seat : std::enable_shared_from_this<Seat> {
        explicit Seat(tcp::socket socket) : ws(std::move(socket)) {}
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer in;
        std::vector<std::shared_ptr<const std::string>> queue;
        std::weak_ptr<Seat> other;
        bool writing = false;

        void send(std::shared_ptr<const std::string> frame) {
            queue.push_back(std::move(frame));
            if (!writing) next();
        }
        void next() {
            writing = true;
            ws.text(true);
            ws.async_write(asio::buffer(*queue.front()), [self = shared_from_this()](const error_code& ec, std::size_t) {
                self->writing = false;
                if (ec) return;
                self->queue.erase(self->queue.begin());
                if (!self->queue.empty()) self->next();
            });
        }
        void read() {
            ws.async_read(in, [self = shared_from_this()](const error_code& ec, std::size_t) {
                if (ec) return;
                auto frame = std::make_shared<const std::string>(beast::buffers_to_string(self->in.data()));
                self->in.consume(self->in.size());
                if (auto other = self->other.lock()) other->send(std::move(frame));
                self->read();
            });
        }
    };

    void accept() {
        acceptor_.async_accept([this](const error_code& ec, tcp::socket socket) {
            if (ec) return;
            socket.set_option(tcp::no_delay(true));
            auto seat = std::make_shared<Seat>(std::move(socket));
            auto request = std::make_shared<http::request<http::empty_body>>();
            http::async_read(seat->ws.next_layer(), seat->in, *request,
                             [this, seat, request](const error_code& ec, std::size_t) {
                                 if (ec) return;
                                 seat->ws.async_accept(*request, [this, seat, request](const error_code& ec) {
                                     if (!ec) seated(seat, std::string(request->target()));
                                 });
                             });
            accept();
        });
    }

    void seated(const std::shared_ptr<Seat>& seat, const std::string& target) {
        seat->in.consume(seat->in.size());
        if (target == "/room/new") {
            const std::string code = std::to_string(next_++);
            waiting_[code] = seat;
            seat->send(std::make_shared<const std::string>("relay room code=" + code));
        } else {
            const std::string code = target.substr(6);
            auto host = waiting_[code];
            waiting_.erase(code);
            seat->send(std::make_shared<const std::string>("relay room code=" + code));
            if (host) {
                host->other = seat;
                seat->other = host;
                for (const auto& each : {host, seat}) each->send(std::make_shared<const std::string>("relay paired"));
            }
        }
        seat->read();
    }

    tcp::acceptor acceptor_;
    std::map<std::string, std::shared_ptr<Seat>> waiting_;
    long next_ = 100000;
};

[[noreturn]] void runFloor(int tellPort) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    asio::io_context context{1};
    BareForwarder forwarder(context);
    const std::uint16_t port = forwarder.port();
    if (::write(tellPort, &port, sizeof port) != sizeof port) ::_exit(1);
    ::close(tellPort);
    context.run();
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    int rooms = 2000, threads = 4, relayThreads = 0;
    double seconds = 60;
    bool floor = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--floor") {
            floor = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: bench_relay_load [--rooms N] [--seconds S] [--threads N] [--relay-threads N] "
                                 "[--floor]\n");
            return 2;
        }
        ++i;
        if (flag == "--rooms") rooms = std::max(1, std::atoi(argv[i]));
        else if (flag == "--seconds") seconds = std::max(1.0, std::atof(argv[i]));
        else if (flag == "--threads") threads = std::clamp(std::atoi(argv[i]), 1, 64);
        else if (flag == "--relay-threads") relayThreads = std::clamp(std::atoi(argv[i]), 1, 256);
        else {
            std::fprintf(stderr, "usage: bench_relay_load [--rooms N] [--seconds S] [--threads N] [--relay-threads N] "
                                 "[--floor]\n");
            return 2;
        }
    }
    const int clients = 2 * rooms;

    // The clients' sockets here, the relay's in the child, a few more each for the rest.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t needed = static_cast<rlim_t>(clients) + 256;
    if (files.rlim_cur < needed) {
        files.rlim_cur = std::min(needed, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < needed) {
        std::fprintf(stderr, "bench_relay_load: %d clients need %llu open files; the limit is %llu\n", clients,
                     static_cast<unsigned long long>(needed), static_cast<unsigned long long>(files.rlim_cur));
        return 1;
    }

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 1;
    const pid_t relayPid = ::fork();
    if (relayPid == 0) {
        ::close(pipeEnds[0]);
        if (floor) runFloor(pipeEnds[1]);
        runRelay(rooms, relayThreads, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    std::uint16_t port = 0;
    if (::read(pipeEnds[0], &port, sizeof port) != sizeof port || port == 0) {
        std::fprintf(stderr, "bench_relay_load: the relay did not start\n");
        ::kill(relayPid, SIGKILL);
        ::waitpid(relayPid, nullptr, 0);
        return 1;
    }
    ::close(pipeEnds[0]);

    // Whatever happens, the run ends: the watchdog kills the relay and this process past the longest it can take.
    const double longest = seconds + 180;
    std::thread([relayPid, longest] {
        std::this_thread::sleep_for(std::chrono::duration<double>(longest));
        std::fprintf(stderr, "bench_relay_load: gave up after %.0f s\n", longest);
        ::kill(relayPid, SIGKILL);
        std::_Exit(1);
    }).detach();

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long rssBefore = residentKb(relayPid);

    std::vector<std::unique_ptr<ClientThread>> workers;
    for (int t = 0; t < threads; ++t) {
        std::vector<int> mine;
        for (int room = t; room < rooms; room += threads) mine.push_back(room);
        workers.push_back(std::make_unique<ClientThread>(port, std::move(mine)));
    }
    const auto openingStarted = Clock::now();
    for (auto& worker : workers) worker->start();
    auto done = [&] {
        int settled = 0;
        for (auto& worker : workers) settled += worker->paired() + worker->failed();
        return settled;
    };
    while (done() < rooms && Clock::now() - openingStarted < std::chrono::seconds(90))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int paired = 0;
    for (auto& worker : workers) paired += worker->paired();
    const double openingSeconds = std::chrono::duration<double>(Clock::now() - openingStarted).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rssConnected = residentKb(relayPid);

    const auto sendingStarted = Clock::now();
    const CpuTicks ticksStarted = cpuTicks(relayPid);
    const auto until = sendingStarted + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (auto& worker : workers) worker->startSending(until);
    long rssBusy = 0;
    while (Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        rssBusy = std::max(rssBusy, residentKb(relayPid));
    }
    const CpuTicks ticksEnded = cpuTicks(relayPid);
    const double sendingSeconds = std::chrono::duration<double>(Clock::now() - sendingStarted).count();
    // The frames still on their way arrive before the clients close.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    for (auto& worker : workers) worker->closeAll(30);
    for (auto& worker : workers) worker->join();
    // The relay closes each room as its last seat leaves, and gives memory back at most once a second.
    const auto leaving = Clock::now();
    // The bare forwarder has no /status: its clients are gone once their threads have ended.
    std::string status = floor ? std::string() : relayStatus(port);
    while (!floor && statusField(status, "clients") != 0 && Clock::now() - leaving < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = relayStatus(port);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long rssAfter = residentKb(relayPid);
    const long long relayedBytes = statusField(status, "bytesOut");

    // A second evening: the same rooms again, opened and left without sending. What the relay kept after the first
    // is what it reuses for the second (Asio keeps each socket's state for the next one), so its memory with them
    // all connected comes back to where it was rather than growing by as much again.
    std::vector<std::unique_ptr<ClientThread>> again;
    for (int t = 0; t < threads; ++t) {
        std::vector<int> mine;
        for (int room = t; room < rooms; room += threads) mine.push_back(room);
        again.push_back(std::make_unique<ClientThread>(port, std::move(mine)));
    }
    const auto againStarted = Clock::now();
    for (auto& worker : again) worker->start();
    const auto settledAgain = [&] {
        int settled = 0;
        for (auto& worker : again) settled += worker->paired() + worker->failed();
        return settled;
    };
    while (settledAgain() < rooms && Clock::now() - againStarted < std::chrono::seconds(90))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rssAgainConnected = residentKb(relayPid);
    for (auto& worker : again) worker->closeAll(30);
    for (auto& worker : again) worker->join();
    const auto leavingAgain = Clock::now();
    while (!floor && statusField(relayStatus(port), "clients") != 0 &&
           Clock::now() - leavingAgain < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long rssAgainAfter = residentKb(relayPid);

    ::kill(relayPid, SIGKILL);
    ::waitpid(relayPid, nullptr, 0);

    std::vector<std::uint64_t> latency(kLatencyBuckets + 1, 0);
    std::uint64_t sent = 0, received = 0, skipped = 0;
    long long worst = 0;
    for (auto& worker : workers) {
        for (std::size_t i = 0; i < latency.size(); ++i) latency[i] += worker->latency()[i];
        sent += worker->sent();
        received += worker->received();
        skipped += worker->skipped();
        worst = std::max(worst, worker->worstNanoseconds());
    }
    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));

    const char* suffix = floor ? "_floor" : "";
    std::printf("relay_rooms%s %d\n", suffix, rooms);
    if (!floor)
        std::printf("relay_threads %d\n", relayThreads > 0 ? relayThreads : relay::defaultRelayThreads());
    std::printf("relay_client_threads%s %d\n", suffix, threads);
    std::printf("relay_clients_paired%s %d\n", suffix, 2 * paired);
    std::printf("relay_open_seconds%s %.2f\n", suffix, openingSeconds);
    std::printf("relay_frames_sent%s %llu\n", suffix, static_cast<unsigned long long>(sent));
    std::printf("relay_frames_received%s %llu\n", suffix, static_cast<unsigned long long>(received));
    std::printf("relay_frames_skipped_by_clients%s %llu\n", suffix, static_cast<unsigned long long>(skipped));
    std::printf("relay_frames_per_second%s %.0f\n", suffix, static_cast<double>(received) / sendingSeconds);
    std::printf("relay_forward_p50_ms%s %.3f\n", suffix, percentileMs(latency, 0.50));
    std::printf("relay_forward_p99_ms%s %.3f\n", suffix, percentileMs(latency, 0.99));
    std::printf("relay_forward_max_ms%s %.3f\n", suffix, static_cast<double>(worst) / 1e6);
    const auto percent = [&](long long ticks) {
        return 100.0 * static_cast<double>(ticks) / ticksPerSecond / sendingSeconds;
    };
    const long long userTicks = ticksEnded.user - ticksStarted.user;
    const long long systemTicks = ticksEnded.system - ticksStarted.system;
    std::printf("relay_cpu_percent%s %.1f\n", suffix, percent(userTicks + systemTicks));
    std::printf("relay_cpu_user_percent%s %.1f\n", suffix, percent(userTicks));
    std::printf("relay_cpu_system_percent%s %.1f\n", suffix, percent(systemTicks));
    std::printf("relay_rss_before_kb%s %ld\n", suffix, rssBefore);
    std::printf("relay_rss_connected_kb%s %ld\n", suffix, rssConnected);
    std::printf("relay_rss_busy_kb%s %ld\n", suffix, rssBusy);
    std::printf("relay_rss_per_client_kb%s %.1f\n", suffix,
                paired > 0 ? static_cast<double>(rssConnected - rssBefore) / (2.0 * paired) : -1.0);
    std::printf("relay_rss_after_leave_kb%s %ld\n", suffix, rssAfter);
    std::printf("relay_rss_given_back_percent%s %.0f\n", suffix,
                rssBusy > rssBefore ? 100.0 * static_cast<double>(rssBusy - rssAfter) /
                                          static_cast<double>(rssBusy - rssBefore)
                                    : 0.0);
    std::printf("relay_rss_second_wave_connected_kb%s %ld\n", suffix, rssAgainConnected);
    std::printf("relay_rss_after_second_leave_kb%s %ld\n", suffix, rssAgainAfter);
    std::printf("relay_bytes_out%s %lld\n", suffix, relayedBytes);
    return paired == rooms ? 0 : 1;
}
