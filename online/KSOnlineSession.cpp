/*
 * Runs an online match in which two machines play the same seeded game and exchange aims,
 * releases, options and a digest of each shot at rest. begin() makes the current session, start()
 * listens or connects, and adopt() ties a link to onFrame() and linkLost(). onFrame() decodes each
 * message and hands it to the take() for its type, which checks it before the match sees it.
 * Reliable messages are numbered and kept, so that after a lost line the hellos tell what to send
 * again. Once a match has begun a lost line pauses it; onTick() counts the pause down and
 * reconnects. end() and leaveShowing() shut the session down.
 */
#include "online/KSOnlineSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

#include "match/KSGameView.h"
#include "net/LanDiscovery.h"
#include "net/Message.h"
#include "net/Network.h"
#include "online/KSMatchDigest.h"
#include "online/KSOnlinePage.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"

namespace {

// Holds the session from install() until leaveShowing() or resetForTests() lets it go. One that
// has ended therefore stays here with its message: current() hides it, latest() still gives it.
std::shared_ptr<KSOnlineSession> gCurrent;
// Looked at in begin() alone: a replayed session starts whatever this says, since it opens no
// connection.
bool gNetworkAllowed = true;

constexpr double kTick = 1.0;             // pings, the silence check, the countdown, reconnections
constexpr double kAimInterval = 0.05;     // at most 20 aims a second go out
// Checked from onTick(), so the real spacing falls on whole ticks of kTick.
constexpr double kReconnectEvery = 2.0;   // a lost connection is tried again this often
constexpr double kAimsPerSecond = 25;     // what the other side may send: a little over what the game sends
constexpr double kMessagesPerSecond = 60;
constexpr std::size_t kLongestMatch = 4096;  // reliable messages kept for a replay

double now() { return platform::RunLoop::main().now(); }

// Two 64-bit draws, each padded to 16 digits: 32 characters and the final zero, which the 40 bytes
// hold. The token names this side for the life of the session, and the other side compares it when
// a connection comes back.
std::string hexToken() {
    std::random_device device;
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(generator()),
                  static_cast<unsigned long long>(generator()));
    return buf;
}

std::string hex16(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The match on the screen, if it is an online one. A local match counts as none, so messages from
// the other side never reach it, and callers have a single null to check.
std::shared_ptr<KSGameView> onlineMatch() {
    auto match = KSGameView::currentGame();
    return match && match->isOnline() ? match : nullptr;
}

// A bounded rate: `perSecond` on average, with a burst of as many again.
struct Bucket {
    double perSecond;
    // Starts full, at twice the rate: 50 for the aims, 120 for the messages.
    double level;
    double at = 0;
    explicit Bucket(double rate) : perSecond(rate), level(2 * rate) {}
    // Fills by the time since the last call, up to the cap, then spends one. At 25 a second, 50
    // calls at one instant pass and the 51st is refused; 0.1 s later 2.5 have come back, so two
    // more pass. The first call measures from time 0, which the cap makes harmless.
    bool take(double t) {
        level = std::min(2 * perSecond, level + (t - at) * perSecond);
        at = t;
        if (level < 1) return false;
        level -= 1;
        return true;
    }
};

}  // namespace

// The hello flags belong to the link there is now and linkFresh() clears them. The tokens, the
// sequence numbers, the outbox and the digests belong to the session and must outlive a link, or a
// reconnection could not carry the match on.
struct KSOnlineSession::Impl {
    std::unique_ptr<net::Listener> listener;
    std::unique_ptr<net::LanAnnouncer> announcer;
    std::shared_ptr<net::Link> link;
    bool connecting = false;  // link is made but not open yet
    bool helloSent = false;
    bool helloHeard = false;  // on this link
    bool relayPaired = false;
    std::string token = hexToken();
    std::string peerToken;
    std::string peerVersion;
    std::optional<std::string> room;
    bool matchStarted = false;
    std::uint64_t seed = 0;
    // Both count from 1, so 0 means nothing sent or nothing taken yet. heardSeq goes out in the
    // hello as the last message this side took.
    std::uint32_t sentSeq = 0;
    std::uint32_t heardSeq = 0;
    // Nothing is removed as messages arrive, because the other side says how far it got in its
    // hello alone. take(Hello) picks from here what comes after that number.
    std::vector<std::pair<std::uint32_t, std::string>> outbox;
    // Digests by shot number. Either side's may come first, so both are kept until
    // compareDigests() finds the pair.
    std::map<std::uint32_t, std::uint64_t> ours, theirs;
    // The last shot whose digests agreed; shots are numbered from 1, so 0 is none yet.
    std::uint32_t compared = 0;
    // A release that was accepted but not yet played, because this side's match may not be ready
    // for it. One at a most: a second while it waits is out of turn.
    std::optional<net::Release> queuedRelease;
    // Kept because the other side's options can come before this side has a match; startMatch()
    // applies them then.
    std::optional<net::OptionsChange> peerOptions;
    double lastHeard = 0;
    double pausedAt = 0;
    double nextReconnect = 0;
    std::uint32_t pings = 0;
    // A negative value means that an aim may go at once.
    double lastAimSent = -1;
    std::optional<std::pair<float, float>> pendingAim;
    std::shared_ptr<platform::Timer> tick, aimTimer, releaseTimer;
    Bucket aims{kAimsPerSecond};
    Bucket messages{kMessagesPerSecond};
    bool ended = false;
    std::string endMessage;
    // A recording played again: what the other side said comes from the script, and nothing goes anywhere.
    bool replay = false;
    // The host's seed for the match, chosen as the session begins (the command line's, or at random).
    std::uint64_t plannedSeed = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// The session's life.

std::shared_ptr<KSOnlineSession> KSOnlineSession::current() {
    // An ended session is no longer current, even while gCurrent still holds it for its message.
    return gCurrent && !gCurrent->impl_->ended ? gCurrent : nullptr;
}

std::shared_ptr<KSOnlineSession> KSOnlineSession::latest() { return gCurrent; }

void KSOnlineSession::setNetworkAllowed(bool allowed) { gNetworkAllowed = allowed; }

KSOnlineSession::KSOnlineSession(Plan plan) : plan_(std::move(plan)), impl_(std::make_unique<Impl>()) {}

// stopAll() needs no shared pointer to the session, which could no longer be had here.
KSOnlineSession::~KSOnlineSession() {
    if (impl_) stopAll("left");
}

// Everything that keeps the session going stops: its timers, its connection (closed with the reason), the
// listener and the announcement on the local network.
void KSOnlineSession::stopAll(const std::string& reason) {
    // A leave must be sent before this is called, since the link is gone afterwards. Calling it
    // twice does no harm to the session: invalid timers, an absent link and empty pointers are
    // passed over or reset again.
    Impl& m = *impl_;
    for (auto* timer : {&m.tick, &m.aimTimer, &m.releaseTimer})
        if (*timer) (*timer)->invalidate();
    dropLink(reason);
    m.listener.reset();
    m.announcer.reset();
}

// The session before is left first, so a failure here leaves no session at all. The new one is
// installed only once start() has succeeded; for a relay or a guest that means the connection is
// under way, and a failure to reach the other end comes later through linkLost(). On failure the
// result is null and `error` says why.
std::shared_ptr<KSOnlineSession> KSOnlineSession::begin(const Plan& plan, std::string& error) {
    if (gCurrent) leaveShowing(false);
    if (!gNetworkAllowed) {
        error = "Online play is off in this run";
        return nullptr;
    }
    auto session = std::make_shared<KSOnlineSession>(plan);
    std::random_device device;
    // Two 32-bit draws make the 64 bits. A seed on the command line replaces them, which makes a
    // match repeatable.
    session->impl_->plannedSeed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    if (auto seed = platform::commandLine().seed) session->impl_->plannedSeed = *seed;
    if (!session->start(error)) return nullptr;
    session->install();
    // A recording keeps how the session began, so that it plays again without the network.
    platform::recordOnlineLine(std::string("begin ") + (plan.role == Role::Host ? "host" : "guest") +
                               (plan.relay ? " relay" : "") + " seed=" + std::to_string(session->impl_->plannedSeed));
    return session;
}

void KSOnlineSession::install() {
    // Needs a session already owned by a shared pointer, as both callers make it. The timer holds
    // it weakly, so that the tick does not keep alive a session that has been let go.
    auto session = shared_from_this();
    gCurrent = session;
    std::weak_ptr<KSOnlineSession> weak = session;
    session->impl_->tick = platform::Timer::scheduled(
        kTick, std::weak_ptr<const void>(session),
        [weak](platform::Timer&) {
            if (auto s = weak.lock()) s->onTick();
        },
        {}, true);
}

// Plays one recorded line. "begin host relay seed=42" makes a host with an empty relay address and
// the planned seed 42, without start(), so there is never a link and whatever is sent goes
// nowhere. The other lines call the same methods the network would, and are passed over unless the
// current session is a replay.
void KSOnlineSession::replayLine(const std::string& words) {
    if (words.rfind("begin ", 0) == 0) {
        Plan plan;
        plan.role = words.rfind("begin host", 0) == 0 ? Role::Host : Role::Guest;
        // What the relay said comes among the heard lines; only its presence matters here.
        if (words.find(" relay") != std::string::npos) plan.relay = net::Url{};
        if (gCurrent) leaveShowing(false);
        auto session = std::make_shared<KSOnlineSession>(plan);
        session->impl_->replay = true;
        // The 5 skips "seed="; the number ends at the first character that is not a digit.
        if (size_t at = words.find("seed="); at != std::string::npos)
            session->impl_->plannedSeed = std::strtoull(words.c_str() + at + 5, nullptr, 10);
        session->install();
        return;
    }
    auto session = gCurrent;
    if (!session || !session->impl_->replay) return;
    if (words.rfind("hear ", 0) == 0) session->onFrame(words.substr(5));
    else if (words == "link") session->linkFresh();
    else if (words.rfind("lost ", 0) == 0) session->linkLost(words.substr(5));
}

// The relay comes first, so a host with a relay set connects out and does not listen. The
// callbacks take weak pointers to the session, which is why it must be owned by a shared pointer
// before this runs.
bool KSOnlineSession::start(std::string& error) {
    Impl& m = *impl_;
    if (plan_.relay) {
        std::string room = plan_.role == Role::Host ? "new" : plan_.room;
        connectTo(relayUrl(room));
        return true;
    }
    if (plan_.role == Role::Host) {
        m.listener = net::listen("0.0.0.0", plan_.port, error);
        if (!m.listener) {
            error = "Cannot host on port " + std::to_string(plan_.port) + ": " + error;
            return false;
        }
        std::weak_ptr<KSOnlineSession> weak = weak_from_this();
        // The listener belongs to the session, so a strong pointer here would make the two keep
        // each other alive.
        m.listener->onPeer = [weak](std::shared_ptr<net::Link> link) {
            if (auto s = weak.lock()) s->takePeer(std::move(link));
        };
        // A person hosting in a window is found by the games on the local network; a headless run, a test or a
        // script, never announces itself.
        if (!platform::commandLine().headless) m.announcer = net::announceGame(m.listener->port(), KESTRIN_VERSION);
        platform::log("online: hosting on port %d", static_cast<int>(m.listener->port()));
        return true;
    }
    if (!plan_.join) {
        error = "Nothing to join";
        return false;
    }
    net::Url url;
    url.endpoint = *plan_.join;
    connectTo(url);
    return true;
}

// Slashes at the end of the path are taken off before the room is added: "/play//" with the room
// "new" gives "/play/room/new", and an empty path gives "/room/new".
net::Url KSOnlineSession::relayUrl(const std::string& room) const {
    net::Url url = *plan_.relay;
    std::string base = url.path;
    while (!base.empty() && base.back() == '/') base.pop_back();
    url.path = base + "/room/" + room;
    return url;
}

void KSOnlineSession::connectTo(const net::Url& url) {
    Impl& m = *impl_;
    dropLink();
    // Set after dropLink(), which clears it along with the old link. linkLost() reads it to tell
    // "Could not reach" from "Lost".
    m.connecting = true;
    auto link = net::connect(url);
    adopt(link);
    std::weak_ptr<KSOnlineSession> weak = weak_from_this();
    std::weak_ptr<net::Link> weakLink = link;
    link->onOpen = [weak, weakLink] {
        auto s = weak.lock();
        auto l = weakLink.lock();
        // A link replaced in the meantime may still call back; comparing it with the present one
        // keeps an old connection from acting for the new. The link is held weakly because it owns
        // this function itself.
        if (!s || !l || s->impl_->link != l) return;
        s->impl_->connecting = false;
        // Through a relay the hello waits until the other seat is filled.
        if (!s->plan_.relay) s->sendHello();
    };
}

// Both sides say hello anew on each link, so what was said on the last one is forgotten. The
// silence is counted from now, or a link made after a long gap would pause at once. The recorded
// "link" line makes a replay forget at the same point.
void KSOnlineSession::linkFresh() {
    Impl& m = *impl_;
    m.helloSent = false;
    m.helloHeard = false;
    m.relayPaired = false;
    m.lastHeard = now();
    platform::recordOnlineLine("link");
}

// Makes the link the session's own. An earlier one must have gone through dropLink() first, as
// both callers see to, or it would be let go without being closed with a reason.
void KSOnlineSession::adopt(const std::shared_ptr<net::Link>& link) {
    Impl& m = *impl_;
    m.link = link;
    linkFresh();
    std::weak_ptr<KSOnlineSession> weak = weak_from_this();
    std::weak_ptr<net::Link> weakLink = link;
    link->onMessage = [weak, weakLink](const std::string& text) {
        auto s = weak.lock();
        auto l = weakLink.lock();
        if (s && l && s->impl_->link == l) s->onFrame(text);
    };
    link->onClosed = [weak, weakLink](const std::string& reason) {
        auto s = weak.lock();
        auto l = weakLink.lock();
        if (s && l && s->impl_->link == l) s->linkLost(reason);
    };
}

void KSOnlineSession::dropLink(const std::string& reason) {
    Impl& m = *impl_;
    if (!m.link) return;
    // The callbacks are taken off before the close, so that closing on purpose does not come back
    // as linkLost() and start a pause or end the session.
    m.link->onOpen = nullptr;
    m.link->onMessage = nullptr;
    m.link->onClosed = nullptr;
    m.link->close(reason);
    m.link.reset();
    m.connecting = false;
}

// While the session waits or is paused, a newcomer replaces the link there is: the old one may be
// dead without anyone having noticed. Whether it is the same opponent is settled by the token in
// take(Hello), not here.
void KSOnlineSession::takePeer(std::shared_ptr<net::Link> link) {
    Impl& m = *impl_;
    if (m.ended) {
        link->close("ended");
        return;
    }
    // One opponent at a time: while one is heard, another connection is turned away.
    if (m.link && peer_ == Peer::Connected) {
        platform::log("online: turned away %@: a match is under way", link->remote());
        link->close("room-full");
        return;
    }
    platform::log("online: %@ connected", link->remote());
    dropLink();
    adopt(link);
    sendHello();
}

void KSOnlineSession::sendHello() {
    Impl& m = *impl_;
    // Reached from several places (the link opening, a relay pairing, the answer to the other
    // side's hello), so the flag keeps it to one a link; a second would break the protocol on the
    // other side.
    if (!m.link || m.helloSent) return;
    net::Hello hello;
    hello.version = KESTRIN_VERSION;
    hello.role = plan_.role == Role::Host ? "host" : "guest";
    hello.token = m.token;
    // These two let a match go on: resume says that one had begun here, and received is the last
    // number taken. With received at 7, the other side sends again from 8.
    hello.resume = m.matchStarted;
    hello.received = m.heardSeq;
    m.link->send(net::encode(hello));
    m.helloSent = true;
}

// Numbers the message, keeps its text and sends it if the hellos allow. While there is no link, or
// no hello has been heard on it, the message stays in the outbox for take(Hello) to send on a
// resume.
void KSOnlineSession::sendReliable(net::Message message) {
    Impl& m = *impl_;
    const std::uint32_t seq = ++m.sentSeq;
    std::visit(
        [seq](auto& msg) {
            // The visit is compiled for each message type, including those without a sequence
            // number, hence the test.
            if constexpr (requires { msg.seq; }) msg.seq = seq;
        },
        message);
    std::string text = net::encode(message);
    if (m.outbox.size() < kLongestMatch) m.outbox.emplace_back(seq, text);
    // Into the line there is, even while the other side is silent: a line that comes back delivers it, and one
    // that is lost is replaced by a reconnection, which sends again whatever the other side did not take.
    if (m.link && m.helloHeard) m.link->send(text);
}

// A leave goes at once, whatever the state of the session, on the link there is: it is the last word.
void KSOnlineSession::sendLeave(const std::string& reason) {
    Impl& m = *impl_;
    net::Leave leave;
    leave.seq = ++m.sentSeq;
    leave.reason = reason;
    if (m.link) m.link->send(net::encode(leave));
}

// For messages that may be lost: aims, pings and pongs carry no number, are not kept and are
// dropped when the line is not ready. An old aim would be worth nothing after a reconnection.
void KSOnlineSession::sendNow(const net::Message& message) {
    Impl& m = *impl_;
    if (m.link && m.helloHeard) m.link->send(net::encode(message));
}

// ---------------------------------------------------------------------------------------------------------------
// What the other side says.

void KSOnlineSession::onFrame(const std::string& text) {
    // The order of the steps matters. Any frame, a relay's own words included, counts as a sign of
    // life. Relay words leave before the rate check and the decoder, since they are not messages
    // of the game. A paused match is resumed before the message is handed on, so that it finds the
    // session connected.
    Impl& m = *impl_;
    if (m.ended) return;
    platform::recordOnlineLine("hear " + text);
    const double t = now();
    m.lastHeard = t;
    if (plan_.relay && text.rfind("relay ", 0) == 0) {
        relayWords(text);
        return;
    }
    if (!m.messages.take(t)) return violation("flood", "more than " + std::to_string(int(kMessagesPerSecond)) +
                                                           " messages a second");
    std::string why;
    std::optional<net::Message> decoded = net::decode(text, why);
    if (!decoded) return violation("protocol", why);
    // A message heard again after a silence ends the pause, on a link that never went down.
    if (peer_ == Peer::Paused && m.helloHeard) resumed();
    // Until the hello has settled version, role and token, nothing else is taken. The flag is
    // cleared on a new link and on a new pairing, so the rule holds again after each.
    if (!m.helloHeard && !std::holds_alternative<net::Hello>(*decoded))
        return violation("protocol", std::string(net::typeName(*decoded)) + " before hello");
    std::visit([this](const auto& msg) { take(msg); }, *decoded);
}

void KSOnlineSession::relayWords(const std::string& text) {
    Impl& m = *impl_;
    if (text.rfind("relay room code=", 0) == 0) {
        // The 16 is the length of "relay room code=", so "relay room code=AB23" gives "AB23". A
        // code longer than 16 characters, or with one outside the list (0, 1, I, L and O are not
        // in it), is ignored and the room stays as it was.
        std::string code = text.substr(16);
        if (code.size() <= 16 && code.find_first_not_of("23456789ABCDEFGHJKMNPQRSTUVWXYZ") == std::string::npos) {
            if (!m.room) platform::log("online: room %@ on the relay", code);
            m.room = code;
        }
        changed();
    } else if (text == "relay paired") {
        // The link is to the relay and can stay up while the player behind it changes, so the
        // hellos start over at each pairing.
        m.relayPaired = true;
        m.helloSent = false;
        m.helloHeard = false;
        sendHello();
    } else if (text == "relay peer-gone") {
        m.relayPaired = false;
        m.helloHeard = false;
        m.helloSent = false;
        // The link to the relay is still there, so the pause makes no new connection; the next
        // "relay paired" brings the other side back.
        if (m.matchStarted) pause();
        else if (peer_ != Peer::Waiting) {
            peer_ = Peer::Waiting;
            changed();
        }
    } else if (text.rfind("relay closing", 0) == 0) {
        // The 6 drops "relay ", which leaves "closing" and whatever follows as the reason.
        linkLost(text.substr(6));
    }
}

// Decides whether the other side gets the seat. The version comes first, since two versions may
// not agree on the rest. The first token accepted takes the seat; later hellos must bring the same
// one. Then the match is resumed, or the session is connected and a host sets up the match.
void KSOnlineSession::take(const net::Hello& hello) {
    Impl& m = *impl_;
    if (m.helloHeard) return violation("protocol", "a second hello");
    if (hello.protocol != net::kProtocolVersion || hello.version != KESTRIN_VERSION) {
        m.peerVersion = hello.version;
        sendLeave("version");
        return end(Peer::Left, versionMessage(hello.version));
    }
    const std::string expected = plan_.role == Role::Host ? "guest" : "host";
    if (hello.role != expected) return violation("protocol", "the other side is a " + hello.role + " too");
    if (m.peerToken.empty()) {
        if (hello.resume || m.matchStarted) return refuseSeat("a reconnection to a match that is not there");
        m.peerToken = hello.token;
    } else if (hello.token != m.peerToken) {
        return refuseSeat("another player for a seat that is taken");
    }
    m.peerVersion = hello.version;
    m.helloHeard = true;
    // Before anything from the outbox: the other side drops a link on which a message comes ahead
    // of the hello. It does nothing if this side's hello has already gone.
    sendHello();
    if (hello.resume && m.matchStarted) {
        // Everything reliable the other side missed, in order.
        for (const auto& [seq, text] : m.outbox)
            if (seq > hello.received && m.link) m.link->send(text);
        resumed();
        return;
    }
    peer_ = Peer::Connected;
    changed();
    if (plan_.role == Role::Host && !m.matchStarted) {
        net::Setup setup;
        setup.seed = m.plannedSeed;
        setup.first = 0;
        m.seed = setup.seed;
        // The set-up must be sent before startMatch(), which sends this side's options. The guest
        // refuses numbers out of order, and it needs the seed before its own match can begin.
        sendReliable(setup);
        startMatch();
    }
}

// Says whether a numbered message is the next one, and counts it if so. With 4 heard, a 4 is
// passed over quietly, a 5 is taken, and a 6 is a violation because 5 is missing. When it is false
// the caller must stop, as the session may have ended.
bool KSOnlineSession::inSequence(std::uint32_t seq, const char* what) {
    Impl& m = *impl_;
    // A reconnection may bring again what was already taken: it is passed over.
    if (seq <= m.heardSeq) return false;
    if (seq != m.heardSeq + 1) {
        violation("protocol", std::string(what) + " out of order (" + std::to_string(seq) + " after " +
                                  std::to_string(m.heardSeq) + ")");
        return false;
    }
    m.heardSeq = seq;
    return true;
}

void KSOnlineSession::take(const net::Setup& setup) {
    Impl& m = *impl_;
    if (plan_.role == Role::Host) return violation("protocol", "a set-up from the guest");
    // The repeat is passed over before the other checks, here and in the takers below. A message
    // sent again after a reconnection was right when first taken but no longer fits the match, so
    // it would count as a violation.
    if (setup.seq <= m.heardSeq) return;
    if (m.matchStarted) return violation("protocol", "a second set-up");
    if (!inSequence(setup.seq, "set-up")) return;
    if (setup.first != 0) return violation("protocol", "a set-up where the guest shoots first");
    m.seed = setup.seed;
    startMatch();
}

void KSOnlineSession::take(const net::Aim& aim) {
    Impl& m = *impl_;
    // The bucket allows 25 a second on average, above the 20 that localAim() sends, so that aims
    // bunched up on the way do not count as a flood.
    if (!m.aims.take(now())) return violation("flood", "more than 20 aims a second");
    auto match = onlineMatch();
    // Not a violation: the other side may already be aiming while this side's last flight is still
    // settling, and an aim changes nothing but what is shown.
    if (aim.player != remotePlayer() || !match || !match->awaitsRemoteShot()) {
        platform::log("online: an aim out of turn, not shown");
        return;
    }
    match->remoteAim(aim.power, aim.angle);
}

void KSOnlineSession::take(const net::Release& release) {
    Impl& m = *impl_;
    if (release.seq <= m.heardSeq) return;
    auto match = onlineMatch();
    // With 3 shots loosed, the next release must be number 4. The shot number, the player, the
    // turn and the empty queue are checked before the sequence number is counted and the release
    // kept.
    const std::uint32_t expectedShot = match ? match->shots() + 1 : 0;
    if (!match || release.player != remotePlayer() || release.shot != expectedShot || match->isGameOver() ||
        m.queuedRelease || !isRemotesTurn())
        return violation("out-of-turn", "a release out of turn (shot " + std::to_string(release.shot) + ")");
    if (!inSequence(release.seq, "release")) return;
    m.queuedRelease = release;
    playQueuedRelease();
}

void KSOnlineSession::take(const net::OptionsChange& options) {
    Impl& m = *impl_;
    if (options.seq <= m.heardSeq) return;
    if (options.player != remotePlayer()) return violation("protocol", "options for this side's figure");
    if (!inSequence(options.seq, "options")) return;
    m.peerOptions = options;
    // Without a match yet, the kept copy waits for startMatch().
    if (auto match = onlineMatch()) match->remoteOptions(options.player, options.bow, options.color);
}

void KSOnlineSession::take(const net::Digest& digest) {
    Impl& m = *impl_;
    if (digest.seq <= m.heardSeq) return;
    auto match = onlineMatch();
    // Shots are numbered from 1, and a digest is taken once for each shot this side has loosed as
    // well. This side's own digest may still be to come; compareDigests() waits for it.
    if (!match || digest.shot == 0 || digest.shot > match->shots() || m.theirs.count(digest.shot))
        return violation("protocol", "a digest of shot " + std::to_string(digest.shot) + " that was not loosed");
    if (!inSequence(digest.seq, "digest")) return;
    m.theirs[digest.shot] = digest.value;
    compareDigests();
}

void KSOnlineSession::take(const net::Leave& leave) {
    Impl& m = *impl_;
    // A leave is not held to the sequence: it is the last word and counts even if messages before
    // it were lost. Only a number already passed is ignored, except 0, which is let through.
    if (leave.seq <= m.heardSeq && leave.seq != 0) return;
    std::string message = "Your opponent left";
    if (leave.reason == "version") message = versionMessage(m.peerVersion);
    else if (leave.reason == "out-of-step") message = "Out of step: the two games no longer agreed";
    else if (leave.reason != "left") message = "The other game ended the match (" + leave.reason + ")";
    platform::log("online: the other side left (%@)", leave.reason);
    end(Peer::Left, message);
}

void KSOnlineSession::take(const net::Ping& ping) {
    net::Pong pong;
    pong.n = ping.n;
    sendNow(pong);
}

void KSOnlineSession::take(const net::Pong&) {}

// Tells the other side the short reason, keeps the detail for the log and this player's message,
// and ends the session. Callers return at once, since the link is gone by then.
void KSOnlineSession::violation(const std::string& reason, const std::string& detail) {
    Impl& m = *impl_;
    if (m.ended) return;
    platform::log("online: dropped the other side (%@): %@", reason, detail);
    sendLeave(reason);
    end(Peer::Left, "The other game broke the rules and was disconnected (" + detail + ")");
}

void KSOnlineSession::refuseSeat(const std::string& detail) {
    Impl& m = *impl_;
    platform::log("online: refused %@: %@", m.link ? m.link->remote() : std::string("a connection"), detail);
    sendLeave("refused");
    // A stranger at a match under way is turned away and the match waits on; one before any match ends it.
    if (m.matchStarted) {
        // The session stays paused with its countdown running, so the true opponent can still come
        // back within the time left.
        dropLink();
        return;
    }
    end(Peer::Left, "The other game refused the connection");
}

// ---------------------------------------------------------------------------------------------------------------
// The match.

int KSOnlineSession::remotePlayer() const { return 1 - localPlayer(); }

bool KSOnlineSession::isRemotesTurn() const {
    auto current = KSPlayer::currentPlayer();
    return current && current->playerId() == remotePlayer();
}

// Runs on both sides, on the host after it has sent the set-up and on the guest when it takes it.
// matchStarted is set first because localOptions() sends nothing without it. The random numbers
// are seeded before the match is made, so that whatever it draws from them is the same on both
// machines.
void KSOnlineSession::startMatch() {
    Impl& m = *impl_;
    m.matchStarted = true;
    platform::seedRandom(m.seed);
    auto match = KSHomeScreen::startMode(KSMatchMode::Two);
    if (!match) return end(Peer::Left, "The match could not start");
    // Marks the match as online, which onlineMatch() asks for; until then the session finds no
    // match.
    match->setOnline(localPlayer());
    platform::log("online: the match begins (seed %@)", std::to_string(m.seed));
    if (m.peerOptions) match->remoteOptions(m.peerOptions->player, m.peerOptions->bow, m.peerOptions->color);
    if (auto figure = KSGameView::optionsFigure()) localOptions(figure->bowType(), figure->color());
    changed();
}

// The shot can be aimed while the other side is there to see it: not before the match, during a
// pause or after the end. Whose turn it is is not checked here.
bool KSOnlineSession::mayAim(int playerId) const {
    return !impl_->ended && impl_->matchStarted && playerId == localPlayer() && peer_ == Peer::Connected;
}

// Thins the aims to one each 0.05 s and always keeps the newest. An aim at 0.00 goes at once;
// those at 0.02 and 0.03 wait, the second replacing the first, and the timer set for 0.03 s sends
// it at 0.05.
void KSOnlineSession::localAim(float power, float angle) {
    Impl& m = *impl_;
    if (!mayAim(localPlayer())) return;
    const double t = now();
    if (m.lastAimSent < 0 || t - m.lastAimSent >= kAimInterval) {
        m.pendingAim.reset();
        m.lastAimSent = t;
        net::Aim aim;
        aim.player = localPlayer();
        aim.power = power;
        aim.angle = angle;
        sendNow(aim);
        return;
    }
    // The newest aim goes when the next slot comes; the ones between are passed over.
    m.pendingAim = std::make_pair(power, angle);
    if (m.aimTimer && m.aimTimer->isValid()) return;
    std::weak_ptr<KSOnlineSession> weak = weak_from_this();
    m.aimTimer = platform::Timer::scheduled(
        m.lastAimSent + kAimInterval - t, std::weak_ptr<const void>(shared_from_this()), [weak](platform::Timer&) {
            auto s = weak.lock();
            if (!s || !s->impl_->pendingAim) return;
            auto [p, a] = *s->impl_->pendingAim;
            // Opens the slot by hand, so that a timer that fires a little early does not find the
            // interval unfinished and wait again.
            s->impl_->lastAimSent = -1;
            s->localAim(p, a);
        });
}

void KSOnlineSession::localRelease(std::uint32_t shot, float power, float angle) {
    Impl& m = *impl_;
    // A waiting aim is thrown away, or it would arrive after the release it led up to. The release
    // carries the final power and angle itself, so nothing is lost.
    m.pendingAim.reset();
    if (m.aimTimer) m.aimTimer->invalidate();
    net::Release release;
    release.shot = shot;
    release.player = localPlayer();
    release.power = power;
    release.angle = angle;
    sendReliable(release);
}

void KSOnlineSession::localOptions(const std::string& bow, const std::string& color) {
    if (!impl_->matchStarted) return;
    net::OptionsChange options;
    options.player = localPlayer();
    options.bow = bow;
    options.color = color;
    sendReliable(options);
}

// Plays the waiting release once the match can take it, and otherwise looks again 0.05 s later. It
// is called on arrival, from its own timer and when a pause ends; the check of the timer keeps
// these from starting several.
void KSOnlineSession::playQueuedRelease() {
    Impl& m = *impl_;
    if (!m.queuedRelease) return;
    auto match = onlineMatch();
    if (!match) return;
    // The other side loosed as soon as its own flight ended; this side's may still be settling.
    if (!match->awaitsRemoteShot()) {
        if (m.releaseTimer && m.releaseTimer->isValid()) return;
        std::weak_ptr<KSOnlineSession> weak = weak_from_this();
        m.releaseTimer = platform::Timer::scheduled(0.05, std::weak_ptr<const void>(shared_from_this()),
                                                    [weak](platform::Timer&) {
                                                        if (auto s = weak.lock()) s->playQueuedRelease();
                                                    });
        return;
    }
    net::Release release = *m.queuedRelease;
    // Emptied before the match is told, so that a call coming back here during the shot does not
    // play it twice.
    m.queuedRelease.reset();
    match->remoteRelease(release.power, release.angle);
}

// `digest` sums up this side's match after the shot. A second report of the same shot is ignored,
// so one digest a shot goes out; the other side takes a repeat under a new number for a violation.
void KSOnlineSession::shotAtRest(std::uint32_t shot, std::uint64_t digest) {
    Impl& m = *impl_;
    if (m.ended || m.ours.count(shot)) return;
    m.ours[shot] = digest;
    net::Digest message;
    message.shot = shot;
    message.value = digest;
    sendReliable(message);
    compareDigests();
}

void KSOnlineSession::compareDigests() {
    Impl& m = *impl_;
    // Goes on from the last shot agreed and stops at the first that the other side has not
    // reported. With 1, 2 and 3 here and 1 and 2 there, compared goes from 0 to 2, agreed_ grows
    // by two, and 3 waits for the next call.
    for (auto it = m.ours.upper_bound(m.compared); it != m.ours.end(); ++it) {
        auto theirs = m.theirs.find(it->first);
        if (theirs == m.theirs.end()) break;
        if (theirs->second != it->second) {
            auto match = onlineMatch();
            platform::log("online: out of step after shot %@: this side %@, the other %@ (%@)",
                          std::to_string(it->first), hex16(it->second), hex16(theirs->second),
                          match ? matchDigestText(*match) : std::string());
            // The other side is told first, because end() closes the link.
            sendLeave("out-of-step");
            return end(Peer::Left, "Out of step: the two games no longer agreed");
        }
        m.compared = it->first;
        ++agreed_;
    }
    changed();
}

// A match that is over is finished only when the digests of all its shots have agreed, the last
// one included. Until then the two sides still have something to say to each other.
bool KSOnlineSession::finished() const {
    if (impl_->ended) return true;
    auto match = onlineMatch();
    return match && match->isGameOver() && impl_->compared == match->shots();
}

// ---------------------------------------------------------------------------------------------------------------
// Silence, losing the line and coming back.

void KSOnlineSession::onTick() {
    Impl& m = *impl_;
    if (m.ended) return;
    const double t = now();
    // In a replay there is no link, but the silence is measured all the same, so that the pauses
    // come as they did. The ping keeps a quiet line alive: the other side answers with a pong, and
    // either counts as being heard in onFrame().
    if ((m.link || m.replay) && m.helloHeard && peer_ == Peer::Connected) {
        net::Ping ping;
        ping.n = ++m.pings;
        sendNow(ping);
        if (t - m.lastHeard > kSilenceSeconds) pause();
    }
    // A pause begun just above is dealt with in this same tick. When the time is up the session
    // ends as lost, and no further attempt is made.
    if (peer_ == Peer::Paused) {
        if (secondsLeft() <= 0) {
            platform::log("online: the other side was silent for %@ s", std::to_string(int(kReconnectSeconds)));
            return end(Peer::Lost, "The connection to your opponent was lost");
        }
        if (auto match = onlineMatch()) match->showWaiting(secondsLeft());
        reconnectIfDown();
        changed();
    }
}

void KSOnlineSession::pause() {
    Impl& m = *impl_;
    // Each failed reconnection comes here again through linkLost(). Returning early keeps pausedAt
    // as it was, so failed attempts do not give more time.
    if (peer_ == Peer::Paused || m.ended) return;
    peer_ = Peer::Paused;
    m.pausedAt = now();
    // The first attempt may go at the next tick; after it, reconnectIfDown() spaces them by
    // kReconnectEvery.
    m.nextReconnect = now();
    platform::log("online: waiting for the other side");
    if (auto match = onlineMatch()) match->showWaiting(secondsLeft());
    changed();
}

void KSOnlineSession::resumed() {
    Impl& m = *impl_;
    if (peer_ != Peer::Paused) return;
    peer_ = Peer::Connected;
    // Counted from now, or the silence that caused the pause could start another one at the next
    // tick.
    m.lastHeard = now();
    platform::log("online: the other side is back");
    if (auto match = onlineMatch()) match->showWaiting(std::nullopt);
    // A release may have been waiting through the pause, or have come just before it.
    playQueuedRelease();
    changed();
}

void KSOnlineSession::reconnectIfDown() {
    Impl& m = *impl_;
    // The host listens still; a guest, or either side through a relay, calls again.
    if (m.replay || m.link || now() < m.nextReconnect) return;
    if (plan_.role == Role::Host && !plan_.relay) return;
    m.nextReconnect = now() + kReconnectEvery;
    if (plan_.relay) {
        // By the code the relay gave, for the host too: it first asked for "new", and its opponent
        // is in the room already made.
        if (m.room) connectTo(relayUrl(*m.room));
        return;
    }
    net::Url url;
    // There is an address here, because start() refuses a guest with neither a relay nor a host to
    // join.
    url.endpoint = *plan_.join;
    connectTo(url);
}

void KSOnlineSession::linkLost(const std::string& reason) {
    Impl& m = *impl_;
    if (m.ended) return;
    platform::recordOnlineLine("lost " + reason);
    // Read before it is cleared below, for the choice of message.
    const bool wasConnecting = m.connecting;
    m.link.reset();
    m.connecting = false;
    m.helloHeard = false;
    m.helloSent = false;
    platform::log("online: the connection ended (%@)", reason);
    if (m.matchStarted) {
        // With the match over and all digests agreed there is nothing left to wait for, so the
        // other side's going is no loss and gives no message. If a digest is still missing, the
        // session pauses and the line is tried again.
        if (auto match = onlineMatch(); match && match->isGameOver() && finished()) return end(Peer::Left, "");
        pause();
        return;
    }
    // Before the match: a guest that could not reach the host, or a relay that went away, gives up at once.
    if (plan_.relay) return end(Peer::Lost, "Lost the relay: " + reason);
    if (plan_.role == Role::Guest)
        return end(Peer::Lost, (wasConnecting ? "Could not reach " : "Lost ") + endpointText() + ": " + reason);
    // A host whose guest went before the match waits for the next.
    peer_ = Peer::Waiting;
    // Frees the seat: with the old token kept, take(Hello) would refuse the next guest as a
    // stranger.
    m.peerToken.clear();
    changed();
}

// The one way a session ends by itself; the first call wins. ended is set before anything is
// stopped or shown, so that calls coming back from there do nothing and the page, asking for
// current(), finds no session. Anything to be told to the other side must be sent before.
void KSOnlineSession::end(Peer state, const std::string& message) {
    Impl& m = *impl_;
    if (m.ended) return;
    m.ended = true;
    peer_ = state;
    m.endMessage = message;
    if (!message.empty()) platform::log("online: %@", message);
    stopAll(state == Peer::Left ? "left" : "lost");
    auto match = onlineMatch();
    if (match) match->showWaiting(std::nullopt);
    // A match that ended keeps its result on the screen until its player taps; the page comes then.
    if (match && match->isGameOver()) {
        changed();
        return;
    }
    KSOnlinePage::present(message);
    changed();
}

void KSOnlineSession::leave() { leaveShowing(true); }

void KSOnlineSession::leaveAtExit() { leaveShowing(false); }

// Lets the session go at this player's wish. The local pointer keeps it alive after gCurrent is
// emptied. One still running is stopped and shows no message, since the player knows why; one that
// had ended hands on its message, which end() may have held back while the result was on the
// screen.
void KSOnlineSession::leaveShowing(bool showPage) {
    auto session = gCurrent;
    if (!session) return;
    Impl& m = *session->impl_;
    std::string message = m.endMessage;
    if (!m.ended) {
        // A leave before the hello would count as a breach of the protocol on the other side.
        if (m.helloHeard) session->sendLeave("left");
        m.ended = true;
        session->peer_ = Peer::Left;
        session->stopAll("left");
        message.clear();
    }
    // Before the page is shown, so that the page does not take up the session just left.
    gCurrent.reset();
    if (showPage) KSOnlinePage::present(message);
}

// No leave is sent. The session is destroyed here if nothing else holds it, and its destructor
// stops the timers and closes the link.
void KSOnlineSession::resetForTests() {
    gCurrent.reset();
    gNetworkAllowed = true;
}

// ---------------------------------------------------------------------------------------------------------------
// What the page and the state line show.

void KSOnlineSession::changed() {
    if (onChange) onChange();
}

bool KSOnlineSession::ended() const { return impl_->ended; }

std::string KSOnlineSession::endMessage() const { return impl_->endMessage; }

std::optional<std::string> KSOnlineSession::room() const { return impl_->room; }

std::uint16_t KSOnlineSession::listeningPort() const { return impl_->listener ? impl_->listener->port() : 0; }

// What a friend can type to join, so it is empty for a guest, through a relay and once the
// listener is gone. An address with a colon in it is IPv6 and goes in square brackets, to set the
// port apart.
std::vector<std::string> KSOnlineSession::hostAddresses() const {
    if (plan_.relay || plan_.role != Role::Host || !impl_->listener) return {};
    std::vector<std::string> out;
    const std::string port = std::to_string(impl_->listener->port());
    for (const std::string& address : net::localAddresses())
        out.push_back(address.find(':') != std::string::npos ? "[" + address + "]:" + port : address + ":" + port);
    return out;
}

std::string KSOnlineSession::endpointText() const {
    if (!plan_.join) return "the host";
    const std::string& host = plan_.join->host;
    const std::string port = std::to_string(plan_.join->port);
    return host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
}

std::string KSOnlineSession::versionMessage(const std::string& theirs) const {
    return "The other game is version " + (theirs.empty() ? std::string("?") : theirs) + ", this one " +
           KESTRIN_VERSION + ": both need the same version";
}

std::string KSOnlineSession::statusText() const {
    const Impl& m = *impl_;
    // The reason it ended says more than the state, so it comes first; it can be empty.
    if (m.ended) return m.endMessage;
    switch (peer_) {
        case Peer::Waiting:
            if (plan_.relay) {
                if (!m.room) return "Connecting to the relay...";
                return plan_.role == Role::Host ? "Room code: " + *m.room + " (waiting for a friend)"
                                                : "Waiting in room " + *m.room + "...";
            }
            if (plan_.role == Role::Host) return "Waiting for a friend to join";
            return "Connecting to " + endpointText() + "...";
        case Peer::Connected: return "Connected";
        case Peer::Paused: return "Waiting for your opponent...";
        case Peer::Lost: return "The connection to your opponent was lost";
        case Peer::Left: return "Your opponent left";
    }
    return {};
}

// 0 also when nothing is paused, so callers that act on 0 check for the pause first. Ten seconds
// into a pause it gives kReconnectSeconds less 10, and it does not go below 0.
double KSOnlineSession::secondsLeft() const {
    if (peer_ != Peer::Paused) return 0;
    return std::max(0.0, kReconnectSeconds - (now() - impl_->pausedAt));
}

std::string KSOnlineSession::stateJson() const {
    // Indexed by the value of Peer, so the names must stay in the order of the enumeration.
    static const char* peers[] = {"waiting", "connected", "paused", "lost", "left"};
    std::string j = "{\"role\":\"";
    j += plan_.role == Role::Host ? "host" : "guest";
    j += "\",\"peer\":\"";
    j += peers[static_cast<int>(peer_)];
    j += "\",\"room\":";
    // Quoted through jsonString(), as are the version and the message, so that a quotation mark in
    // the text cannot break the object. null stands for no room, for no pause in secondsLeft, and
    // for a session that has not ended in message.
    j += impl_->room ? platform::jsonString(*impl_->room) : "null";
    j += ",\"agreed\":" + std::to_string(agreed_);
    j += ",\"version\":" + platform::jsonString(KESTRIN_VERSION);
    j += ",\"localPlayer\":" + std::to_string(localPlayer());
    j += ",\"secondsLeft\":";
    if (peer_ == Peer::Paused) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", secondsLeft());
        j += buf;
    } else {
        j += "null";
    }
    j += ",\"message\":";
    j += impl_->ended ? platform::jsonString(impl_->endMessage) : "null";
    j += "}";
    return j;
}
