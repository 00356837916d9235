#pragma once

// Games hosted on the local network, found without typing: a hosting game announces itself by UDP multicast once a
// second (group 239.255.47.10, port 47012, also on the IPv6 link-local group ff02::4710), and the online page's
// browser lists every announcement heard in the last 3 s. An announcement is one short line of text:
// "kestrin-lan 1 VERSION PORT NAME" (NAME the host's machine name, at most 32 of [A-Za-z0-9._-]); anything else is
// ignored. Nothing is sent beyond the local link (a hop limit of 1).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
    // What was heard in the last 3 s, one entry per address and port, in the order first heard.
    virtual std::vector<LanGame> games() const = 0;
    // Called on the game's thread when the list changed (a game appeared or went).
    std::function<void()> onChange;
};
std::unique_ptr<LanBrowser> browseGames();

}  // namespace net
