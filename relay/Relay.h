#pragma once

// kestrin-relay: a WebSocket server that pairs two games by room code and forwards each one's frames to the
// other, unread. It speaks only a few words of its own (docs/PROTOCOL.md, "The relay"): it tells a client its
// room's code, that the other side came or went, and why it refused or closed a connection.
//
// A client opens ws://RELAY/room/new for a new room, or ws://RELAY/room/CODE to join one; an HTTP GET of /status
// answers the counts as JSON. Everything about a client is bounded by the limits below.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace relay {

// The default port, the one players type least.
constexpr std::uint16_t kDefaultPort = 47011;
// No frame larger than this is ever taken in: the game's largest message is far smaller, and a relay that took
// more would give a hostile client room to make it hold a lot for each connection.
constexpr std::size_t kLargestFrameBytes = 65536;

struct Limits {
    int connectionsPerAddress = 8;  // open connections from one IP address, counted from the moment of accepting
    int rooms = 5000;
    int clients = 12000;            // connections seated in rooms, over all rooms
    std::size_t frameBytes = 4096;
    int framesPerSecond = 60;       // per client, averaged over a second, with a burst of as many again
    double idleRoomSeconds = 120;   // a room where no frame passed for this long is closed
    double handshakeSeconds = 10;   // a connection that is no WebSocket by then is dropped
    double lonelySeconds = 600;     // a room whose second player never came is closed
};

// The relay's threads unless told: one a core, up to eight. Past a few, what runs short at thousands of rooms is
// the kernel's work for the sockets, not the relay's.
inline int defaultRelayThreads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

struct Config {
    std::string listen = "127.0.0.1";
    std::uint16_t port = kDefaultPort;
    Limits limits;
    std::optional<std::string> certFile, keyFile;  // both, for wss://
    double drainSeconds = 5;                       // after SIGTERM, how long clients get to hear it
    int threads = defaultRelayThreads();           // each serves its share of the connections
    // Where the relay's log lines go, one call per line without its newline; standard error when empty. Called on
    // any of the relay's threads, one call at a time.
    std::function<void(const std::string&)> log;
};

// The counts /status answers, and the tests read. `clients` are the connections seated in rooms; bytes are the
// payloads of WebSocket frames, in from clients and out to them (the relay's own words among them).
struct Status {
    std::uint64_t rooms = 0, clients = 0, bytesIn = 0, bytesOut = 0, refusals = 0, roomsOpened = 0;
};

// Parses kestrin-relay's command line (without the program name). nullopt with a message (and the usage) in
// `message` for a bad one; for --help and --version, nullopt with `exitNow` set and what to print in `message`.
std::optional<Config> parseRelayCommandLine(const std::vector<std::string>& args, std::string& message,
                                            bool& exitNow);

// The command line's usage, as --help prints it.
std::string relayUsage();

class Server {
public:
    // Binds and listens; nullptr with the reason in `error`.
    static std::unique_ptr<Server> create(const Config& config, std::string& error);
    virtual ~Server() = default;
    virtual std::uint16_t port() const = 0;
    // Runs until drained (blocks): on the calling thread and `threads` - 1 more, all ended when it returns.
    virtual void run() = 0;
    // From any thread or a signal's watcher: tell every client the relay is closing, give them drainSeconds, stop.
    virtual void drain() = 0;
    virtual Status status() const = 0;
};

}  // namespace relay
