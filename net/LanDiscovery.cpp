#include "net/LanDiscovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Inbox.h"
#include "platform/Log.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kGroup[] = "239.255.47.10";
constexpr std::uint16_t kLanPort = 47012;
constexpr std::string_view kMagic = "kestrin-lan";
constexpr std::string_view kProtocol = "1";
constexpr std::size_t kMaxField = 32;
// The longest line an announcement can be: the magic, the protocol, a version and a name of 32 each, a port of 5
// digits and four spaces. Anything longer is not ours and is dropped unread.
constexpr std::size_t kMaxDatagram = kMagic.size() + kProtocol.size() + 2 * kMaxField + 5 + 4;
// The most games a browser lists at once. A real network holds a few; the cap keeps a flood of made-up
// announcements (each names its own port) from growing the list without end. Past it, a new game waits until
// one of those listed falls silent.
constexpr std::size_t kMaxGames = 32;

std::atomic<long long> periodMs{kLanPeriod.count()};
std::atomic<long long> expiryMs{kLanExpiry.count()};

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}
bool isVersionChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
           c == '~' || c == '-';
}
template <class Pred>
bool fieldOf(std::string_view field, Pred pred) {
    if (field.empty() || field.size() > kMaxField) return false;
    for (char c : field)
        if (!pred(c)) return false;
    return true;
}

sockaddr_in groupAddress() {
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(kLanPort);
    ::inet_pton(AF_INET, kGroup, &group.sin_addr);
    return group;
}

std::string machineName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return lanName(host);
}

// Wakes a thread out of its poll() at once, so that destroying an announcer or a browser never waits out a period.
class StopSignal {
public:
    StopSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~StopSignal() {
        if (fd_ >= 0) ::close(fd_);
    }
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    void raise() {
        stopped_.store(true);
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
    }
    bool raised() const { return stopped_.load(); }
    int fd() const { return fd_; }

private:
    int fd_;
    std::atomic<bool> stopped_{false};
};

class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool sendLine(int fd, const std::string& line, int& error) {
    const sockaddr_in group = groupAddress();
    if (::sendto(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&group),
                 sizeof group) == static_cast<ssize_t>(line.size()))
        return true;
    error = errno;
    return false;
}

class Announcer final : public LanAnnouncer {
public:
    Announcer(int fd, std::string line) : socket_(fd), line_(std::move(line)), thread_([this] { run(); }) {}
    ~Announcer() override {
        stop_.raise();
        thread_.join();
    }

private:
    void run() {
        const int period = static_cast<int>(periodMs.load());
        auto next = Clock::now() + milliseconds(period);
        // A network that goes away while the game is hosted (a cable pulled) is told once, not every second, and
        // told again only after it came back and went again.
        bool failing = false;
        while (!stop_.raised()) {
            const auto left = std::chrono::duration_cast<milliseconds>(next - Clock::now()).count();
            if (left > 0) {
                pollfd wait{stop_.fd(), POLLIN, 0};
                ::poll(&wait, 1, static_cast<int>(left));
                continue;
            }
            next += milliseconds(period);
            if (const auto now = Clock::now(); next < now) next = now + milliseconds(period);
            int error = 0;
            if (sendLine(socket_.fd(), line_, error)) {
                failing = false;
            } else if (!failing) {
                failing = true;
                platform::log("LAN: announcing the game failed (%@); still trying", std::string(std::strerror(error)));
            }
        }
    }

    Socket socket_;
    const std::string line_;
    StopSignal stop_;
    std::thread thread_;  // last, so that everything it uses exists before it starts
};

class Browser final : public LanBrowser {
public:
    // fd < 0: no multicast here, and the list stays empty.
    explicit Browser(int fd)
        : socket_(fd), expiry_(expiryMs.load()), alive_(std::make_shared<int>(0)) {
        if (socket_.fd() >= 0) thread_ = std::thread([this] { run(); });
    }
    ~Browser() override {
        stop_.raise();
        if (thread_.joinable()) thread_.join();
    }

    std::vector<LanGame> games() const override {
        std::lock_guard lock(mutex_);
        std::vector<LanGame> list;
        list.reserve(entries_.size());
        for (const auto& entry : entries_) list.push_back(entry.game);
        return list;
    }

private:
    struct Entry {
        LanGame game;
        Clock::time_point seen;
    };

    void run() {
        while (!stop_.raised()) {
            pollfd waits[2] = {{socket_.fd(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
            if (::poll(waits, 2, untilNextExpiry()) < 0 && errno != EINTR) {
                const int error = errno;
                platform::log("LAN: listening for games failed (%@)", std::string(std::strerror(error)));
                return;
            }
            bool changed = false;
            if (waits[0].revents & POLLIN) changed |= hear();
            changed |= expire();
            if (changed) tellGame();
        }
    }

    // Reads what is waiting, a bounded number of datagrams at a time so that a flood cannot hold off the expiry.
    bool hear() {
        bool changed = false;
        for (int i = 0; i < 64; ++i) {
            char buffer[kMaxDatagram + 1];
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t n = ::recvfrom(socket_.fd(), buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                         reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0) break;
            if (static_cast<std::size_t>(n) > kMaxDatagram || from.sin_family != AF_INET) continue;
            char address[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
            if (auto game = parseAnnouncement(std::string_view(buffer, static_cast<std::size_t>(n)), address))
                changed |= heard(std::move(*game));
        }
        return changed;
    }

    bool heard(LanGame game) {
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        for (auto& entry : entries_) {
            if (entry.game.address != game.address || entry.game.port != game.port) continue;
            entry.seen = now;
            // A host that restarted with another version or name is the same entry, shown anew.
            if (entry.game.name == game.name && entry.game.version == game.version) return false;
            entry.game = std::move(game);
            return true;
        }
        if (entries_.size() >= kMaxGames) return false;
        entries_.push_back({std::move(game), now});
        return true;
    }

    bool expire() {
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        const auto before = entries_.size();
        std::erase_if(entries_, [&](const Entry& entry) { return now - entry.seen >= expiry_; });
        return entries_.size() != before;
    }

    int untilNextExpiry() const {
        std::lock_guard lock(mutex_);
        if (entries_.empty()) return -1;
        auto first = entries_.front().seen;
        for (const auto& entry : entries_) first = std::min(first, entry.seen);
        const auto left = std::chrono::ceil<milliseconds>(first + expiry_ - Clock::now()).count();
        return static_cast<int>(std::max<long long>(left, 0));
    }

    // The game's thread may have destroyed the browser by the time the work runs; the weak token tells it so. Both
    // the destruction and the work happen on the game's thread, so the token cannot go between the check and the
    // call.
    void tellGame() {
        platform::postToGame([token = std::weak_ptr<int>(alive_), this] {
            if (token.expired()) return;
            if (onChange) onChange();
        });
    }

    Socket socket_;
    const milliseconds expiry_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::shared_ptr<int> alive_;
    StopSignal stop_;
    std::thread thread_;
};

}  // namespace

std::string lanName(std::string_view machineName) {
    std::string name;
    for (char c : machineName)
        if (isNameChar(c) && name.size() < kMaxField) name += c;
    return name.empty() ? "kestrin" : name;
}

std::string announcementLine(std::uint16_t port, const std::string& version, const std::string& name) {
    return std::string(kMagic) + " " + std::string(kProtocol) + " " + version + " " + std::to_string(port) + " " +
           name;
}

std::optional<LanGame> parseAnnouncement(std::string_view datagram, const std::string& address) {
    if (datagram.size() > kMaxDatagram) return std::nullopt;
    std::string_view fields[5];
    std::size_t count = 0;
    while (true) {
        const auto space = datagram.find(' ');
        if (count == 5) return std::nullopt;
        fields[count++] = datagram.substr(0, space);
        if (space == std::string_view::npos) break;
        datagram.remove_prefix(space + 1);
    }
    if (count != 5 || fields[0] != kMagic || fields[1] != kProtocol) return std::nullopt;
    if (!fieldOf(fields[2], isVersionChar) || !fieldOf(fields[4], isNameChar)) return std::nullopt;
    const std::string_view portText = fields[3];
    if (portText.empty() || portText.size() > 5 || portText[0] == '0') return std::nullopt;
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
        return std::nullopt;
    LanGame game;
    game.name = std::string(fields[4]);
    game.address = address;
    game.port = static_cast<std::uint16_t>(port);
    game.version = std::string(fields[2]);
    return game;
}

void setLanTimingForTests(std::chrono::milliseconds period, std::chrono::milliseconds expiry) {
    periodMs.store(period.count());
    expiryMs.store(expiry.count());
}

std::unique_ptr<LanAnnouncer> announceGame(std::uint16_t port, const std::string& version) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        platform::log("LAN: the game is not announced on the local network (%@)", std::string(std::strerror(error)));
        return nullptr;
    }
    Socket socket(fd);
    const int ttl = 1;
    const int loop = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    // The first announcement goes out at once, which tells whether there is a multicast route at all (none:
    // ENETUNREACH) before the host is told it is announced.
    const std::string line = announcementLine(port, version, machineName());
    int error = 0;
    if (!sendLine(fd, line, error)) {
        platform::log("LAN: the game is not announced on the local network (%@)", std::string(std::strerror(error)));
        return nullptr;
    }
    return std::make_unique<Announcer>(socket.release(), line);
}

bool localGamesHeard() { return true; }

std::unique_ptr<LanBrowser> browseGames() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const auto noMulticast = [](const char* what) {
        const int error = errno;
        platform::log("LAN: games on the local network are not listed (%@: %@)", std::string(what),
                      std::string(std::strerror(error)));
        return std::make_unique<Browser>(-1);
    };
    if (fd < 0) return noMulticast("socket");
    Socket socket(fd);
    // Several browsers (two games on one machine, or the online page opened twice) share the port.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    // Bound to the group rather than to every address, so that nothing sent to the port alone reaches the list,
    // and hearing only the groups this socket joined, not those another program on the machine joined.
    const int off = 0;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    const sockaddr_in group = groupAddress();
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&group), sizeof group) != 0) return noMulticast("bind");
    ip_mreq join{};
    join.imr_multiaddr = group.sin_addr;
    join.imr_interface.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) return noMulticast("join");
    return std::make_unique<Browser>(socket.release());
}

}  // namespace net
