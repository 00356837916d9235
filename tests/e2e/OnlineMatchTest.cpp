// Two real games on the loopback play each other: directly, and through the real relay. Each is a headless process
// on the real clock driven by its own script; the host's seed sets the match, in which a drag of the host's and
// one of the guest's strike the other's head, so that three shots end it. Both sides must end the same match:
// the same health, the same winner, the same arrows where they lie, and every shot's digest agreed.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <sstream>
#include <algorithm>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/BackgroundProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellText.h"

namespace fs = std::filesystem;

namespace {

// With this seed the blue archer stands where these drags strike heads: red's from (300, 60) to (109.1, 250.9),
// blue's from (180, 60) to (370.9, 250.9).
constexpr const char* kSeed = "5";

// A line between the guest and the host that the test can cut: a TCP forwarder on the loopback. Cut, every
// connection through it closes at once, as when a router drops them; new ones are forwarded again.
class CuttableLine {
public:
    explicit CuttableLine(std::uint16_t target) : target_(target) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 8) != 0) return;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~CuttableLine() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (auto& [a, b] : pairs_) {
            ::close(a);
            ::close(b);
        }
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    void cut() { cut_ = true; }
    int connections() const { return accepted_; }

private:
    void run() {
        char buf[65536];
        while (!stop_) {
            if (cut_.exchange(false)) {
                for (auto& [a, b] : pairs_) {
                    ::close(a);
                    ::close(b);
                }
                pairs_.clear();
            }
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (auto& [a, b] : pairs_) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            // The pairs polled: one accepted below is polled from the next round on.
            const size_t polled = pairs_.size();
            if (fds[0].revents & POLLIN) {
                const int in = ::accept(listener_, nullptr, nullptr);
                const int out = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(target_);
                if (in >= 0 && ::connect(out, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    pairs_.emplace_back(in, out);
                    ++accepted_;
                } else {
                    if (in >= 0) ::close(in);
                    ::close(out);
                }
            }
            for (size_t i = 0; i < polled; ++i) {
                for (int side = 0; side < 2; ++side) {
                    const pollfd& p = fds[1 + 2 * i + side];
                    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const int from = side == 0 ? pairs_[i].first : pairs_[i].second;
                    const int to = side == 0 ? pairs_[i].second : pairs_[i].first;
                    const ssize_t n = ::read(from, buf, sizeof buf);
                    if (n <= 0 || ::write(to, buf, static_cast<size_t>(n)) != n) cut_ = true;
                }
            }
        }
    }

    std::uint16_t target_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false}, cut_{false};
    std::atomic<int> accepted_{0};
    std::vector<std::pair<int, int>> pairs_;
};

// A drag every second and a half from t = 2 s to the end: on the other player's turn the match refuses it, as it
// refuses a finger, so each side shoots as soon as its turn comes.
std::string dragsFor(bool red, double until = 40, bool states = false) {
    std::string s;
    if (states)
        for (double t = 0.5; t < until; t += 0.5) s += std::to_string(t) + " state\n";
    const char* from = red ? "300 60" : "180 60";
    const char* mid = red ? "200 160" : "280 160";
    const char* to = red ? "109.1 250.9" : "370.9 250.9";
    for (double t = 2; t < until; t += 1.5) {
        s += std::to_string(t) + " down " + from + "\n";
        s += std::to_string(t + 0.05) + " move " + mid + "\n";
        s += std::to_string(t + 0.1) + " move " + to + "\n";
        s += std::to_string(t + 0.15) + " up " + to + "\n";
    }
    // Each side's lines in the order of their times.
    std::vector<std::pair<double, std::string>> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.emplace_back(std::stod(line), line);
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    s.clear();
    for (const auto& [t, line] : lines) s += line + "\n";
    return s;
}

std::string lastStateLine(const std::string& out) {
    const size_t at = out.rfind("state {");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
}

std::string field(const std::string& state, const std::string& pattern) {
    std::smatch m;
    if (std::regex_search(state, m, std::regex(pattern))) return m.size() > 1 ? m[1].str() : m[0].str();
    return {};
}

// What both sides must agree on at the end: health of each figure, whether it is over, and the arrows.
std::string matchEnd(const std::string& state) {
    return field(state, "\"gameOver\": ?(\\w+)") + " | " +
           field(state, "\"healthBars\": ?(\\[[^\\]]*\\])") + " | " + field(state, "\"arrows\": ?(\\[[^\\]]*\\])");
}

struct Side {
    fs::path script, out, err;
};

class OnlineMatch : public ::testing::Test {
protected:
    ScratchFolder scratch{"kestrin-online"};

    Side side(const std::string& name, const std::string& script) {
        Side s{scratch.path() / (name + ".txt"), scratch.path() / (name + ".out"), scratch.path() / (name + ".err")};
        std::ofstream(s.script) << script;
        return s;
    }

    // The port a hosting game says it listens on, and the one the relay says it does.
    static std::optional<std::string> hostingPort(BackgroundProcess& host) {
        return host.waitForErr("hosting on port (\\d+)", 20);
    }
    static std::optional<std::string> listeningPort(BackgroundProcess& relay) {
        if (auto port = relay.waitForOut("listening on [^:]+:(\\d+)", 20)) return port;
        return relay.waitForErr("listening on [^:]+:(\\d+)", 1);
    }

    std::vector<std::string> game(const Side& s, std::vector<std::string> online) {
        std::vector<std::string> args{KESTRIN_BINARY, "--headless", "--script", s.script.string(), "--quit-after", "90"};
        args.insert(args.end(), online.begin(), online.end());
        return args;
    }

    // The recording of a side, played again headless without the network (what the other side said is in it), with
    // a state line at its end: the match must end as it did.
    std::string replayedEnd(const fs::path& recording, const std::string& name) {
        std::string text = shelltext::readFile(recording);
        const size_t last = text.rfind('\n', text.size() - 2);
        const std::string quitLine = text.substr(last + 1);
        const std::string time = quitLine.substr(0, quitLine.find(' '));
        text.insert(last + 1, time + " state\n");
        const fs::path script = scratch.path() / (name + "-replay.txt");
        std::ofstream(script) << text;
        BackgroundProcess replay({KESTRIN_BINARY, "--headless", "--script", script.string()},
                                 scratch.path() / (name + "-replay.out"), scratch.path() / (name + "-replay.err"));
        EXPECT_EQ(replay.wait(60), std::optional<int>(0)) << replay.err();
        return matchEnd(lastStateLine(replay.out()));
    }

    // Both ended on their own, with status 0, and agree on the match's end: red won with three shots agreed.
    void expectTheSameEnd(BackgroundProcess& host, BackgroundProcess& guest) {
        const auto hostStatus = host.wait(90);
        const auto guestStatus = guest.wait(30);
        ASSERT_TRUE(hostStatus && guestStatus) << host.err() << guest.err();
        EXPECT_EQ(*hostStatus, 0) << host.err();
        EXPECT_EQ(*guestStatus, 0) << guest.err();
        const std::string hostEnd = lastStateLine(host.out()), guestEnd = lastStateLine(guest.out());
        EXPECT_EQ(field(hostEnd, "\"gameOver\": ?(\\w+)"), "true") << hostEnd << "\n" << host.err();
        EXPECT_EQ(matchEnd(hostEnd), matchEnd(guestEnd)) << hostEnd << "\n" << guestEnd;
        EXPECT_EQ(field(hostEnd, "\"agreed\": ?(\\d+)"), "3") << hostEnd;
        EXPECT_EQ(field(guestEnd, "\"agreed\": ?(\\d+)"), "3") << guestEnd;
        // The red archer, the host's, won: the blue health bar is empty on both sides.
        EXPECT_EQ(field(hostEnd, "\"healthBars\": ?\\[[^,]*, ?([^\\]]*)\\]"), "0") << hostEnd;
    }
};

TEST_F(OnlineMatch, TwoGamesOnTheLoopbackPlayAWholeMatchDirectlyAndTheirRecordingsReplayToTheSameEnd) {
    ASSERT_FALSE(scratch.path().empty());
    Side h = side("host", dragsFor(true)), g = side("guest", dragsFor(false));
    const fs::path hostRecording = scratch.path() / "host.rec", guestRecording = scratch.path() / "guest.rec";
    BackgroundProcess host(game(h, {"--host", "0", "--seed", kSeed, "--record", hostRecording.string()}), h.out,
                           h.err);
    const auto port = hostingPort(host);
    ASSERT_TRUE(port) << host.err();
    BackgroundProcess guest(game(g, {"--join", "127.0.0.1:" + *port, "--record", guestRecording.string()}), g.out,
                            g.err);
    expectTheSameEnd(host, guest);
    const std::string end = matchEnd(lastStateLine(host.out()));
    EXPECT_EQ(replayedEnd(hostRecording, "host"), end);
    EXPECT_EQ(replayedEnd(guestRecording, "guest"), end);
}

TEST_F(OnlineMatch, TwoGamesPlayAWholeMatchThroughTheRelayByRoomCode) {
    ASSERT_FALSE(scratch.path().empty());
    BackgroundProcess relay({KESTRIN_RELAY_BINARY, "--port", "0"}, scratch.path() / "relay.out",
                            scratch.path() / "relay.err");
    const auto relayPort = listeningPort(relay);
    ASSERT_TRUE(relayPort) << relay.out() << relay.err();
    const std::string url = "ws://127.0.0.1:" + *relayPort;
    Side h = side("host", dragsFor(true)), g = side("guest", dragsFor(false));
    BackgroundProcess host(game(h, {"--relay", url, "--room", "new", "--seed", kSeed}), h.out, h.err);
    const auto code = host.waitForErr("room ([2-9A-Z]{6}) on the relay", 20);
    ASSERT_TRUE(code) << host.err();
    BackgroundProcess guest(game(g, {"--relay", url, "--room", *code}), g.out, g.err);
    expectTheSameEnd(host, guest);
    EXPECT_NE(relay.err().find("paired"), std::string::npos) << relay.err();
}

// The same through a relay that speaks only wss://, with a certificate made for the test and trusted through
// SSL_CERT_FILE, as a player's own relay with its own certificate would be.
TEST_F(OnlineMatch, TwoGamesPlayThroughARelayOverTls) {
    ASSERT_FALSE(scratch.path().empty());
    const fs::path key = scratch.path() / "relay.key", cert = scratch.path() / "relay.pem";
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                             " -subj /CN=localhost -addext 'subjectAltName=DNS:localhost,IP:127.0.0.1' -keyout '" +
                             key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    BackgroundProcess relay({KESTRIN_RELAY_BINARY, "--port", "0", "--cert", cert.string(), "--key", key.string()},
                            scratch.path() / "relay.out", scratch.path() / "relay.err");
    const auto relayPort = listeningPort(relay);
    ASSERT_TRUE(relayPort) << relay.out() << relay.err();
    const std::string url = "wss://127.0.0.1:" + *relayPort;
    const std::vector<std::string> trust{"SSL_CERT_FILE=" + cert.string()};
    Side h = side("host", dragsFor(true)), g = side("guest", dragsFor(false));
    BackgroundProcess host(game(h, {"--relay", url, "--room", "new", "--seed", kSeed}), h.out, h.err, trust);
    const auto code = host.waitForErr("room ([2-9A-Z]{6}) on the relay", 20);
    ASSERT_TRUE(code) << host.err();
    BackgroundProcess guest(game(g, {"--relay", url, "--room", *code}), g.out, g.err, trust);
    expectTheSameEnd(host, guest);
}

// A line cut in the middle of the match: the guest calls again, the host takes it back, and the match goes on
// from where it was to the same end on both sides.
TEST_F(OnlineMatch, ALineCutMidMatchComesBackAndTheMatchEndsTheSameOnBothSides) {
    ASSERT_FALSE(scratch.path().empty());
    Side h = side("host", dragsFor(true, 40, true)), g = side("guest", dragsFor(false));
    BackgroundProcess host(game(h, {"--host", "0", "--seed", kSeed}), h.out, h.err);
    const auto port = hostingPort(host);
    ASSERT_TRUE(port) << host.err();
    CuttableLine line(static_cast<std::uint16_t>(std::stoi(*port)));
    ASSERT_NE(line.port(), 0);
    BackgroundProcess guest(game(g, {"--join", "127.0.0.1:" + std::to_string(line.port())}), g.out, g.err);
    ASSERT_TRUE(host.waitForOut("\"agreed\": ?1", 40)) << host.err();
    line.cut();
    // The pause may be shorter than the state lines' half second: the log says it.
    ASSERT_TRUE(host.waitForErr("waiting for the other side", 20)) << host.err();
    ASSERT_TRUE(host.waitForErr("the other side is back", 20)) << host.err();
    expectTheSameEnd(host, guest);
    EXPECT_GE(line.connections(), 2);
}

// A guest killed as a crash would kill it: the host says so, waits its 30 s, and is back on the online page.
TEST_F(OnlineMatch, AGuestKilledMidMatchLeavesTheHostWaitingAndThenBackOnTheOnlinePage) {
    ASSERT_FALSE(scratch.path().empty());
    Side h = side("host", dragsFor(true, 80, true)), g = side("guest", dragsFor(false));
    BackgroundProcess host(game(h, {"--host", "0", "--seed", kSeed}), h.out, h.err);
    const auto port = hostingPort(host);
    ASSERT_TRUE(port) << host.err();
    BackgroundProcess guest(game(g, {"--join", "127.0.0.1:" + *port}), g.out, g.err);
    ASSERT_TRUE(host.waitForOut("\"agreed\": ?1", 40)) << host.err();
    guest.kill(SIGKILL);
    ASSERT_TRUE(host.waitForOut("\"peer\": ?\"paused\"", 10)) << host.err();
    const auto status = host.wait(45);
    ASSERT_TRUE(status) << host.err();
    EXPECT_EQ(*status, 0);
    const std::string end = lastStateLine(host.out());
    EXPECT_EQ(field(end, "\"peer\": ?\"(\\w+)\""), "lost") << end;
    EXPECT_EQ(field(end, "\"screen\": ?\"(\\w+)\""), "online") << end;
    EXPECT_NE(host.err().find("The connection to your opponent was lost"), std::string::npos) << host.err();
}

}  // namespace
