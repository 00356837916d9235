#pragma once

// A match against a player on another machine: the connection (direct to a host, or through a relay by room code),
// the hellos, the host's set-up, and then the two-player match played on both sides at once. A shot travels as the
// angle and power its figure took; both sides play it on their own match, which is deterministic, and compare a
// digest of the match once it has come to rest. Everything the other side sends is checked before it is obeyed:
// anything out of turn, out of order, out of range or too often drops the other side with the reason.
//
// One session at a time (current()); it lives from Host or Join until the match ends or a player leaves, and then
// hands the screen back to the online page with what happened.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/Address.h"
#include "net/Link.h"
#include "net/Message.h"

class KSGameView;

class KSOnlineSession : public std::enable_shared_from_this<KSOnlineSession> {
public:
    enum class Role { Host, Guest };
    // What the other side is to us, as the state line names it: "waiting" (no one yet), "connected", "paused"
    // (gone silent or dropped; a reconnection within kReconnectSeconds goes on), "lost" (gone for good), "left"
    // (left, or was dropped for breaking the rules).
    enum class Peer { Waiting, Connected, Paused, Lost, Left };

    static constexpr double kReconnectSeconds = 30;
    // Silence from a connected peer for this long pauses the match (pings go every second both ways).
    static constexpr double kSilenceSeconds = 3;

    // What the player asked for.
    struct Plan {
        Role role = Role::Host;
        // Host: the port to listen on (0: any). Guest: the host to join, when not through a relay.
        std::uint16_t port = net::kDefaultPort;
        std::optional<net::Endpoint> join;
        // Through a relay: its URL and the room ("new" to open one, as the host; else a code).
        std::optional<net::Url> relay;
        std::string room;
    };

    // The session under way, if any: none once it ended.
    static std::shared_ptr<KSOnlineSession> current();
    // The newest session, also one that ended (until the next begins or the player leaves its end): what the state
    // line shows.
    static std::shared_ptr<KSOnlineSession> latest();
    // Starts hosting or joining, in place of any session under way (which is left). nullptr with a reason the
    // player can read in `error` ("Port 47010 is in use").
    static std::shared_ptr<KSOnlineSession> begin(const Plan& plan, std::string& error);
    // The local player leaves: the other side is told, and the session ends. Nothing when there is none.
    static void leave();
    // A recording's online line, played without the network: how the session began ("begin host seed=N"), what
    // the other side said ("hear FRAME"), a new connection ("link") and a lost one ("lost REASON").
    static void replayLine(const std::string& words);
    // The run ends: as leave(), but no page is shown.
    static void leaveAtExit();
    // Forgets the session without a word to anyone (the tests' reset).
    static void resetForTests();
    // Off, begin refuses ("Online play is off in this run"): the tests that play the game's screens at random
    // open no socket.
    static void setNetworkAllowed(bool allowed);

    Role role() const { return plan_.role; }
    Peer peer() const { return peer_; }
    // The relay's room code, once the relay gave one.
    std::optional<std::string> room() const;
    // Whether it is over (the other side left or was lost, or this side was refused), and what the player is told.
    bool ended() const;
    std::string endMessage() const;
    // Nothing more to wait for: over, or the match ended and its last digests were compared.
    bool finished() const;
    // Digests the two sides agreed on so far.
    int agreed() const { return agreed_; }
    // The player id this side plays: 0 (red, shoots first) for the host, 1 for the guest.
    int localPlayer() const { return plan_.role == Role::Host ? 0 : 1; }
    // The port a host listens on (0 through a relay, or for a guest).
    std::uint16_t listeningPort() const;
    // Where a friend connects to a host: "192.168.1.20:47010", best first (empty through a relay).
    std::vector<std::string> hostAddresses() const;
    // A line the online page shows while the session waits or connects ("Waiting for a friend to join",
    // "Connecting to 192.168.1.20:47010...", "Room code: K7QX2M").
    std::string statusText() const;
    // While paused: the seconds left before the match is given up.
    double secondsLeft() const;
    // The state line's `online` object.
    std::string stateJson() const;

    // Called when anything the page shows changed (set by the online page; on the game's thread).
    std::function<void()> onChange;

    // From the match: the local player's aim while drawing, the arrow loosed, an option that shows on the other
    // side, and the shot at rest (with the match's digest).
    bool mayAim(int playerId) const;
    void localAim(float power, float angle);
    void localRelease(std::uint32_t shot, float power, float angle);
    void localOptions(const std::string& bow, const std::string& color);
    void shotAtRest(std::uint32_t shot, std::uint64_t digest);

    explicit KSOnlineSession(Plan plan);
    ~KSOnlineSession();

private:
    struct Impl;
    bool start(std::string& error);
    void install();
    void linkFresh();
    net::Url relayUrl(const std::string& room) const;
    void connectTo(const net::Url& url);
    void adopt(const std::shared_ptr<net::Link>& link);
    void dropLink(const std::string& reason = "replaced");
    void stopAll(const std::string& reason);
    void takePeer(std::shared_ptr<net::Link> link);
    void sendHello();
    void sendReliable(net::Message message);
    void sendNow(const net::Message& message);
    void sendLeave(const std::string& reason);
    void onFrame(const std::string& text);
    void relayWords(const std::string& text);
    void take(const net::Hello& hello);
    void take(const net::Setup& setup);
    void take(const net::Aim& aim);
    void take(const net::Release& release);
    void take(const net::OptionsChange& options);
    void take(const net::Digest& digest);
    void take(const net::Leave& leave);
    void take(const net::Ping& ping);
    void take(const net::Pong& pong);
    bool inSequence(std::uint32_t seq, const char* what);
    void violation(const std::string& reason, const std::string& detail);
    void refuseSeat(const std::string& detail);
    int remotePlayer() const;
    bool isRemotesTurn() const;
    void startMatch();
    void playQueuedRelease();
    void compareDigests();
    void onTick();
    void pause();
    void resumed();
    void reconnectIfDown();
    void linkLost(const std::string& reason);
    void end(Peer state, const std::string& message);
    void changed();
    static void leaveShowing(bool showPage);
    std::string endpointText() const;
    std::string versionMessage(const std::string& theirs) const;

    Plan plan_;
    Peer peer_ = Peer::Waiting;
    int agreed_ = 0;
    std::unique_ptr<Impl> impl_;
};
