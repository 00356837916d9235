#pragma once

// Games hosted on the local network, found without typing: a hosting game announces itself by UDP multicast once a
// second (group 239.255.47.10, port 47012), and the online page's browser lists every announcement heard in the
// last 3 s. An announcement is one short line of text: "kestrin-lan 1 VERSION PORT NAME" (NAME the host's machine
// name, at most 32 of [A-Za-z0-9._-]); anything else is ignored. Nothing is sent beyond the local link (a TTL of
// 1), and the announcements loop back to this machine, so that two games on one machine find each other.
//
// IPv4 alone: IPv6's link-local groups need an interface named for every send and do not reach the loopback, so
// they would double the code for the few networks that have no IPv4 at all, where typing the address still works.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct LanGame {
    std::string name;     // the host's machine name
    std::string address;  // where the announcement came from
    std::uint16_t port = 0;
    std::string version;
};

class LanAnnouncer {
public:
    virtual ~LanAnnouncer() = default;
};
// Announces a game hosted on `port` until the announcer is destroyed. nullptr (and one log line) when the network
// has no multicast; hosting goes on without it.
std::unique_ptr<LanAnnouncer> announceGame(std::uint16_t port, const std::string& version);

class LanBrowser {
public:
    virtual ~LanBrowser() = default;
    // What was heard in the last 3 s, one entry per address and port, in the order first heard; at most 32.
    virtual std::vector<LanGame> games() const = 0;
    // Called on the game's thread when the list changed (a game appeared or went). Never called once the browser
    // is destroyed, even for a change heard just before.
    std::function<void()> onChange;
};
// Always a browser: where the network has no multicast it logs one line and lists nothing.
std::unique_ptr<LanBrowser> browseGames();

// Whether this game can hear the local network's games at all (a browser's page cannot: it joins by room code).
bool localGamesHeard();

// The line a game on `port` announces, and the machine name it carries: `machineName` with every character outside
// [A-Za-z0-9._-] dropped and cut to 32, or "kestrin" when nothing is left.
std::string announcementLine(std::uint16_t port, const std::string& version, const std::string& name);
std::string lanName(std::string_view machineName);
// One datagram heard from `address`, read strictly: nullopt unless it is exactly an announcement (five fields, one
// space apart, nothing before or after; a version of at most 32 of [A-Za-z0-9.+~-]; a port of 1 to 65535 without
// a sign or a leading zero; a name as lanName makes them).
std::optional<LanGame> parseAnnouncement(std::string_view datagram, const std::string& address);

// How often a game announces itself, and how long a silent one stays listed.
constexpr std::chrono::milliseconds kLanPeriod{1000};
constexpr std::chrono::milliseconds kLanExpiry{3000};
// Tests shorten both, for announcers and browsers made after the call, and put back kLanPeriod and kLanExpiry.
void setLanTimingForTests(std::chrono::milliseconds period, std::chrono::milliseconds expiry);

}  // namespace net
