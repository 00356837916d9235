// The transport in a browser's page: the page's own WebSocket (through emscripten's binding of it), which the
// browser connects, encrypts for wss:// and checks against its own certificates. A page cannot listen, nor
// hear the local network's announcements: it hosts and joins through a relay. The same limits hold as for the
// desktop's links: text frames of at most kMaxFrameBytes, a handshake within 10 s, at most 64 KB waiting to go.
#ifdef __EMSCRIPTEN__

#include <emscripten/eventloop.h>
#include <emscripten/websocket.h>

#include <memory>
#include <string>

#include "net/LanDiscovery.h"
#include "net/Message.h"
#include "net/Network.h"
#include "platform/Inbox.h"

namespace net {

namespace {

double gHandshakeSeconds = kHandshakeSeconds;
constexpr unsigned long long kMostQueued = 64 * 1024;

class PageLink : public Link, public std::enable_shared_from_this<PageLink> {
public:
    explicit PageLink(std::string remote) : remote_(std::move(remote)) {}
    ~PageLink() override { release(); }

    void start(const std::string& url) {
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        attributes.url = url.c_str();
        attributes.protocols = nullptr;
        attributes.createOnMainThread = EM_TRUE;
        self_ = new std::weak_ptr<PageLink>(weak_from_this());
        socket_ = emscripten_websocket_new(&attributes);
        if (socket_ <= 0) {
            socket_ = 0;
            fail("the browser cannot open a WebSocket to " + remote_);
            return;
        }
        emscripten_websocket_set_onopen_callback(socket_, self_, &PageLink::opened);
        emscripten_websocket_set_onmessage_callback(socket_, self_, &PageLink::message);
        emscripten_websocket_set_onerror_callback(socket_, self_, &PageLink::errored);
        emscripten_websocket_set_onclose_callback(socket_, self_, &PageLink::closed);
        timer_ = emscripten_set_timeout(&PageLink::tooSlow, gHandshakeSeconds * 1000.0, self_);
    }

    void send(const std::string& text) override {
        if (!open_ || text.size() > kMaxFrameBytes) return;
        unsigned long long queued = 0;
        emscripten_websocket_get_buffered_amount(socket_, &queued);
        if (queued + text.size() > kMostQueued) {
            fail("the other side is not reading");
            return;
        }
        emscripten_websocket_send_utf8_text(socket_, text.c_str());
    }

    void close(const std::string& reason) override {
        if (socket_ && !ended_) emscripten_websocket_close(socket_, 1000, reason.substr(0, 120).c_str());
        ended_ = true;
        open_ = false;
        release();
    }

    bool isOpen() const override { return open_; }
    std::string remote() const override { return remote_; }

private:
    // The browser's callbacks come between the game's turns; what they say reaches the game in its next turn, as
    // the desktop network's thread hands it over.
    static std::shared_ptr<PageLink> of(void* data) { return static_cast<std::weak_ptr<PageLink>*>(data)->lock(); }

    static EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent*, void* data) {
        if (auto link = of(data)) {
            link->cancelTimer();
            platform::postToGame([weak = std::weak_ptr<PageLink>(link)] {
                auto l = weak.lock();
                if (!l || l->ended_) return;
                l->open_ = true;
                if (l->onOpen) l->onOpen();
            });
        }
        return EM_TRUE;
    }

    static EM_BOOL message(int, const EmscriptenWebSocketMessageEvent* e, void* data) {
        auto link = of(data);
        if (!link || link->ended_) return EM_TRUE;
        if (!e->isText) {
            link->fail("the other side sent a binary frame");
            return EM_TRUE;
        }
        // A text frame arrives with its terminating zero counted.
        uint32_t size = e->numBytes;
        if (size > 0 && e->data[size - 1] == 0) --size;
        if (size > kMaxFrameBytes) {
            link->fail("the other side sent a frame of " + std::to_string(size) + " bytes");
            return EM_TRUE;
        }
        std::string text(reinterpret_cast<const char*>(e->data), size);
        platform::postToGame([weak = std::weak_ptr<PageLink>(link), text = std::move(text)] {
            auto l = weak.lock();
            if (l && !l->ended_ && l->onMessage) l->onMessage(text);
        });
        return EM_TRUE;
    }

    static EM_BOOL errored(int, const EmscriptenWebSocketErrorEvent*, void*) {
        // The close that follows every error says the rest.
        return EM_TRUE;
    }

    static EM_BOOL closed(int, const EmscriptenWebSocketCloseEvent* e, void* data) {
        auto link = of(data);
        if (!link || link->ended_) return EM_TRUE;
        std::string reason = e->reason;
        if (reason.empty()) reason = link->open_ ? "the connection went down" : "could not connect to " + link->remote_;
        link->fail(reason);
        return EM_TRUE;
    }

    static void tooSlow(void* data) {
        if (auto link = of(data)) {
            link->timer_ = 0;
            if (!link->open_ && !link->ended_) link->fail("timed out");
        }
    }

    void cancelTimer() {
        if (timer_) emscripten_clear_timeout(timer_);
        timer_ = 0;
    }

    // The link ends without our close: the game hears why in its next turn.
    void fail(const std::string& reason) {
        if (ended_) return;
        if (socket_) emscripten_websocket_close(socket_, 1000, "");
        ended_ = true;
        open_ = false;
        release();
        platform::postToGame([weak = weak_from_this(), reason] {
            auto l = weak.lock();
            if (l && l->onClosed) l->onClosed(reason);
        });
    }

    // No callback of the browser's reaches the link after this.
    void release() {
        cancelTimer();
        if (socket_) emscripten_websocket_delete(socket_);
        socket_ = 0;
        // The weak pointer the callbacks held goes with the last of them: the timer's too is cancelled.
        delete self_;
        self_ = nullptr;
    }

    std::string remote_;
    EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
    std::weak_ptr<PageLink>* self_ = nullptr;
    long timer_ = 0;
    bool open_ = false;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<Listener> listen(const std::string&, std::uint16_t, std::string& error) {
    error = "a game in a browser cannot be joined directly: host through a relay";
    return nullptr;
}

std::shared_ptr<Link> connect(const Url& url) {
    const std::string host = url.endpoint.host.find(':') != std::string::npos ? "[" + url.endpoint.host + "]" : url.endpoint.host;
    const std::string remote = host + ":" + std::to_string(url.endpoint.port);
    auto link = std::make_shared<PageLink>(remote);
    link->start(std::string(url.tls ? "wss://" : "ws://") + remote + url.path);
    return link;
}

std::vector<std::string> localAddresses() { return {}; }

void shutdown() {}

void setHandshakeTimeoutForTests(double seconds) { gHandshakeSeconds = seconds; }

std::unique_ptr<LanAnnouncer> announceGame(std::uint16_t, const std::string&) { return nullptr; }

std::unique_ptr<LanBrowser> browseGames() { return nullptr; }

bool localGamesHeard() { return false; }

}  // namespace net

#endif  // __EMSCRIPTEN__
