#include "net/Network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>

#include "net/NetworkThread.h"
#include "net/WebSocketLink.h"
#include "platform/Inbox.h"

namespace net {

namespace {

using tcp = boost::asio::ip::tcp;
using error_code = boost::system::error_code;
namespace asio = boost::asio;

class WebSocketListener;

// The listening socket, on the network's thread. Each connection it accepts becomes a WebSocket of its own, which
// is handed over (posted to the game) once its handshake completed.
class Acceptor final : public detail::Closable, public std::enable_shared_from_this<Acceptor> {
public:
    explicit Acceptor(std::shared_ptr<detail::Context> context)
        : context_(std::move(context)), acceptor_(context_->io), retry_(context_->io) {}

    const std::shared_ptr<detail::Context>& context() const { return context_; }
    tcp::acceptor& socket() { return acceptor_; }

    // Set before the first accept, and called on the network's thread alone.
    std::function<void(std::shared_ptr<Link>)> handOver;

    void accept() {
        if (stopped_) return;
        acceptor_.async_accept([self = shared_from_this()](const error_code& error, tcp::socket socket) {
            if (self->stopped_ || error == asio::error::operation_aborted) return;
            if (!error) {
                detail::serveWebSocket(self->context_, std::move(socket), self->handOver);
                return self->accept();
            }
            // Out of file descriptors, say: the next try waits a moment rather than spinning on the same error.
            self->retry_.expires_after(std::chrono::milliseconds(100));
            self->retry_.async_wait([self](const error_code& error) {
                if (!error) self->accept();
            });
        });
    }

    void abort() override {
        stopped_ = true;
        error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
    }

private:
    std::shared_ptr<detail::Context> context_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    bool stopped_ = false;
};

class WebSocketListener final : public Listener {
public:
    WebSocketListener(std::shared_ptr<Acceptor> acceptor, std::uint16_t port)
        : acceptor_(std::move(acceptor)), port_(port) {}

    ~WebSocketListener() override {
        std::shared_ptr<detail::Context> context = acceptor_->context();
        context->post([acceptor = std::move(acceptor_)] { acceptor->abort(); });
    }

    std::uint16_t port() const override { return port_; }

    // Alive exactly as long as the listener, for the links handed over to check on the game's thread before they
    // reach onPeer (a weak_ptr to it locks only while the listener stands).
    const std::shared_ptr<WebSocketListener*>& alive() const { return alive_; }

private:
    std::shared_ptr<Acceptor> acceptor_;
    std::uint16_t port_;
    std::shared_ptr<WebSocketListener*> alive_ = std::make_shared<WebSocketListener*>(this);
};

std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace

std::unique_ptr<Listener> listen(const std::string& address, std::uint16_t port, std::string& error) {
    error_code failure;
    const asio::ip::address ip = asio::ip::make_address(address, failure);
    if (failure) {
        error = "not an address: " + address;
        return nullptr;
    }
    auto acceptor = std::make_shared<Acceptor>(detail::context());
    tcp::acceptor& socket = acceptor->socket();
    const tcp::endpoint endpoint(ip, port);
    socket.open(endpoint.protocol(), failure);
    if (!failure) socket.set_option(tcp::acceptor::reuse_address(true), failure);
    // "::" takes IPv4 guests too, where the system allows it.
    if (!failure && ip.is_v6() && ip.is_unspecified()) {
        error_code ignored;
        socket.set_option(asio::ip::v6_only(false), ignored);
    }
    if (!failure) socket.bind(endpoint, failure);
    if (!failure) socket.listen(tcp::acceptor::max_listen_connections, failure);
    const tcp::endpoint bound = failure ? tcp::endpoint() : socket.local_endpoint(failure);
    if (failure) {
        error = lowerFirst(failure.message());
        error_code ignored;
        socket.close(ignored);
        return nullptr;
    }

    auto listener = std::make_unique<WebSocketListener>(acceptor, bound.port());
    acceptor->handOver = [alive = std::weak_ptr<WebSocketListener*>(listener->alive())](std::shared_ptr<Link> link) {
        platform::postToGame([alive, link = std::move(link)] {
            // A link whose listener has gone is let go of here, which closes it.
            auto listener = alive.lock();
            if (!listener) return;
            if (auto onPeer = (*listener)->onPeer) onPeer(link);
        });
    };
    detail::track(acceptor);
    acceptor->context()->post([acceptor] { acceptor->accept(); });
    return listener;
}

std::shared_ptr<Link> connect(const Url& url) { return detail::connectWebSocket(url); }

std::vector<std::string> localAddresses() {
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return {};
    // Lower ranks first: a friend on the same network most likely reaches a private IPv4 address.
    enum Rank { PrivateV4, OtherV4, LinkLocalV4, GlobalV6, Loopback };
    std::vector<std::pair<Rank, std::string>> found;
    char text[INET6_ADDRSTRLEN] = {};
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
        if (i->ifa_addr->sa_family == AF_INET) {
            sockaddr_in address;
            std::memcpy(&address, i->ifa_addr, sizeof address);
            const std::uint32_t a = ntohl(address.sin_addr.s_addr);
            Rank rank = OtherV4;
            if ((a >> 24) == 127) {
                rank = Loopback;
            } else if ((a >> 24) == 10 || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8) {
                rank = PrivateV4;
            } else if ((a >> 16) == 0xA9FE) {
                rank = LinkLocalV4;
            } else if (a == 0) {
                continue;
            }
            if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) found.emplace_back(rank, text);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            sockaddr_in6 address;
            std::memcpy(&address, i->ifa_addr, sizeof address);
            const in6_addr& a = address.sin6_addr;
            // A link-local address needs its interface named to be reached, which no one types.
            if (IN6_IS_ADDR_LINKLOCAL(&a) || IN6_IS_ADDR_V4MAPPED(&a) || IN6_IS_ADDR_MULTICAST(&a) ||
                IN6_IS_ADDR_UNSPECIFIED(&a))
                continue;
            const Rank rank = IN6_IS_ADDR_LOOPBACK(&a) ? Loopback : GlobalV6;
            if (::inet_ntop(AF_INET6, &a, text, sizeof text)) found.emplace_back(rank, text);
        }
    }
    ::freeifaddrs(interfaces);

    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool onlyLoopback = found.empty() || found.front().first == Loopback;
    std::vector<std::string> addresses;
    for (const auto& [rank, address] : found) {
        if (rank == Loopback && !onlyLoopback) continue;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
    return addresses;
}

}  // namespace net
