// The transport over the loopback: links made by net::connect and handed over by net::listen, talking to each other
// or to small WebSocket servers and clients of the test's own (on an io_context of the test's, polled while it
// waits), with TLS through certificates made for the test. Every wait is bounded (tests/support/NetWait.h).

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include "net/Message.h"
#include "net/Network.h"
#include "platform/Inbox.h"
#include "tests/support/NetWait.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// What one link told its owner, which keeps the link.
struct Heard {
    // The callbacks set in attach hold this object's address, so a Heard must stay where it is
    // while its link can still call it. That is why the tests keep each one behind a unique_ptr
    // and never copy it.
    std::shared_ptr<net::Link> link;
    bool opened = false;
    std::vector<std::string> messages;
    std::optional<std::string> closed;
    // Counts the callbacks of all three kinds, so a test can note the number at one moment and
    // show later that the link has said nothing since.
    int callbacks = 0;
    bool echo = false;

    void attach(std::shared_ptr<net::Link> l) {
        link = std::move(l);
        link->onOpen = [this] {
            ++callbacks;
            opened = true;
        };
        link->onMessage = [this](const std::string& text) {
            ++callbacks;
            messages.push_back(text);
            // The echo goes out from inside the link's own callback, so send has to work while
            // onMessage is still running.
            if (echo) link->send(text);
        };
        link->onClosed = [this](const std::string& reason) {
            ++callbacks;
            closed = reason;
        };
    }
};

// Runs what is ready on an io_context of the test's own; one that ran out of work earlier runs again.
void runReady(asio::io_context& io) {
    io.restart();
    io.poll();
}

// The Heard is on the heap before attach captures its address, so handing the unique_ptr to the
// caller moves the pointer and not the object.
std::unique_ptr<Heard> connectTo(const net::Url& url) {
    auto heard = std::make_unique<Heard>();
    heard->attach(net::connect(url));
    return heard;
}

net::Url wsUrl(const std::string& host, std::uint16_t port, const std::string& path = "/") {
    net::Url url;
    url.endpoint = {host, port};
    url.path = path;
    return url;
}

// A game listening: each link handed over is kept, and echoes what it hears when asked to.
struct Host {
    std::vector<std::unique_ptr<Heard>> peers;
    std::unique_ptr<net::Listener> listener;
    std::string error;
    bool echo = false;

    // Port 0 lets the system choose a free one, which listener->port() then tells. When listening
    // fails, listener is null and error holds the reason, so a test checks listener before it
    // calls url(), which dereferences it.
    explicit Host(const std::string& address = "127.0.0.1") {
        listener = net::listen(address, 0, error);
        if (listener) {
            listener->onPeer = [this](std::shared_ptr<net::Link> link) {
                auto heard = std::make_unique<Heard>();
                // The flag is copied as the link is handed over, so a test sets the host's echo
                // before the guest connects. Changing it later does nothing to peers already here.
                heard->echo = echo;
                // This is read from the link, since its opening may have come before there was an
                // onOpen to hear it. It must also come before the move below, which leaves link
                // empty.
                heard->opened = link->isOpen();
                heard->attach(std::move(link));
                peers.push_back(std::move(heard));
            };
        }
    }
    // The address is the IPv4 loopback whatever the host listens on, so a test of another address
    // builds its URL with wsUrl.
    net::Url url(const std::string& path = "/") const { return wsUrl("127.0.0.1", listener->port(), path); }
};

// A loopback port that nothing listens on (as far as anything can tell a moment later).
std::uint16_t freePort() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    // The acceptor closes as it goes out of scope, which frees the port again. Nothing reserves it
    // after that.
    return acceptor.local_endpoint().port();
}

// A plain TCP socket of the test's own, without any WebSocket, non-blocking once connected.
struct RawSocket {
    int fd = -1;
    ~RawSocket() {
        if (fd >= 0) ::close(fd);
    }
    // The connect itself blocks, and only a connected socket is made non-blocking, so that
    // closedByPeer can be asked again and again within a bounded wait. On failure the destructor
    // still closes the descriptor.
    bool connect(std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        return true;
    }
    // Whether the other end has closed the connection (what it said before is read and dropped).
    bool closedByPeer() {
        char buffer[512];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) continue;
            // recv gives 0 when the peer has closed in order. EAGAIN or EWOULDBLOCK only means
            // that nothing has come yet, so the connection still stands, while another error, such
            // as a reset, counts as closed.
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
};

// The network and the queue of posted callbacks outlive a single test, so the fixture clears both
// after each one.
class Network : public ::testing::Test {
protected:
    void TearDown() override {
        // The order matters: once the network has stopped, dropping the posted callbacks leaves
        // none behind. The test's own Heards are gone by now, and a callback left for the next
        // test would reach into a dead one.
        net::shutdown();
        platform::dropPosted();
        // Some tests shorten the timeout. It is put back here and not at their end, because a
        // failed ASSERT returns from the test early.
        net::setHandshakeTimeoutForTests(net::kHandshakeSeconds);
    }
};

// ---- Links between two games ----

TEST_F(Network, ConnectsAndCarriesMessagesBothWays) {
    struct Case {
        std::string listenOn, connectTo, remotePrefix;
    };
    for (const Case& c : {Case{"127.0.0.1", "127.0.0.1", "127.0.0.1:"}, Case{"::1", "::1", "[::1]:"},
                          Case{"::", "127.0.0.1", "127.0.0.1:"}}) {
        SCOPED_TRACE(c.listenOn + " <- " + c.connectTo);
        Host host(c.listenOn);
        if (!host.listener && c.listenOn != "127.0.0.1") continue;  // no IPv6 here
        ASSERT_TRUE(host.listener) << host.error;
        ASSERT_NE(host.listener->port(), 0);
        auto guest = connectTo(wsUrl(c.connectTo, host.listener->port(), "/room/ABCD"));
        EXPECT_FALSE(guest->link->isOpen());
        ASSERT_TRUE(netwait::until([&] { return guest->opened && host.peers.size() == 1; }));
        Heard& peer = *host.peers[0];
        EXPECT_TRUE(peer.opened);
        EXPECT_TRUE(guest->link->isOpen());
        EXPECT_EQ(guest->link->remote(), c.remotePrefix + std::to_string(host.listener->port()));
        // The host sees the port the guest's system picked for it, which the test can't know, so
        // only the start is compared. rfind with position 0 matches nowhere but at the beginning.
        EXPECT_EQ(peer.link->remote().rfind(c.remotePrefix, 0), 0u) << peer.link->remote();

        guest->link->send("hello host");
        peer.link->send("hello guest");
        ASSERT_TRUE(netwait::until([&] { return !peer.messages.empty() && !guest->messages.empty(); }));
        EXPECT_EQ(peer.messages, std::vector<std::string>{"hello host"});
        EXPECT_EQ(guest->messages, std::vector<std::string>{"hello guest"});
        EXPECT_FALSE(guest->closed || peer.closed);
    }
}

TEST_F(Network, ManyMessagesArriveInOrderBothWays) {
    Host host;
    host.echo = true;
    ASSERT_TRUE(host.listener) << host.error;
    auto guest = connectTo(host.url());
    // Sent at once, before the link is even open: they wait in the queue and go in order.
    std::vector<std::string> sent;
    // The number makes each text different, so a lost, doubled or swapped message shows. The dots
    // vary the length: message 49 ends in 49 of them and message 50 in none.
    for (int i = 0; i < 2000; ++i) sent.push_back("m" + std::to_string(i) + std::string(i % 50, '.'));
    for (const auto& text : sent) guest->link->send(text);
    // Only the guest is waited for: an echo exists only once the host has heard the message, so by
    // then the host's list is complete too.
    ASSERT_TRUE(netwait::until([&] { return guest->messages.size() == sent.size(); }));
    EXPECT_EQ(host.peers.at(0)->messages, sent);
    EXPECT_EQ(guest->messages, sent);
}

TEST_F(Network, AConnectionThatFailsSaysWhy) {
    auto refused = connectTo(wsUrl("127.0.0.1", freePort()));
    ASSERT_TRUE(netwait::until([&] { return refused->closed.has_value(); }));
    EXPECT_EQ(*refused->closed, "connection refused");
    EXPECT_FALSE(refused->opened);
    EXPECT_FALSE(refused->link->isOpen());

    // A server that takes the connection and never answers the handshake, WebSocket's or TLS's.
    net::setHandshakeTimeoutForTests(0.3);
    asio::io_context io;
    // Nothing ever accepts on this socket. The system completes the TCP connection by itself from
    // the listening queue, so connecting succeeds and it is the handshake that waits.
    tcp::acceptor silent(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "wss" : "ws");
        net::Url url = wsUrl("127.0.0.1", silent.local_endpoint().port());
        // With tls set, the TLS handshake is what goes unanswered. Both kinds must end with the
        // same reason.
        url.tls = tls;
        auto waiting = connectTo(url);
        ASSERT_TRUE(netwait::until([&] { return waiting->closed.has_value(); }));
        EXPECT_EQ(*waiting->closed, "timed out");
        EXPECT_FALSE(waiting->opened);
    }
}

TEST_F(Network, APeersCloseArrivesAfterWhatItSentWithItsReason) {
    // One "x" before these puts each character at an odd offset. A cut at 120 bytes would then
    // split one, so the reason ends a byte earlier: the "x" and 118 bytes, which are 59 whole
    // characters.
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "\xc3\xa9";  // 200 bytes of two-byte characters
    // {reason given, reason heard}: a close frame holds a short reason, cut between two characters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"room full", "room full"},
        {std::string(300, 'r'), std::string(120, 'r')},
        {"x" + accents, "x" + accents.substr(0, 118)},
    };
    for (const auto& [given, heard] : cases) {
        SCOPED_TRACE(given.substr(0, 20));
        Host host;
        ASSERT_TRUE(host.listener) << host.error;
        auto guest = connectTo(host.url());
        ASSERT_TRUE(netwait::until([&] { return guest->opened && host.peers.size() == 1; }));
        Heard& peer = *host.peers[0];
        peer.link->send("one");
        peer.link->send("two");
        // The close follows the two sends at once, with no wait between, so the guest hears both
        // messages only if the queue goes out before the close.
        peer.link->close(given);
        EXPECT_FALSE(peer.link->isOpen());
        // A send on a link already closed is dropped: the guest's list below must hold the first
        // two messages and nothing more.
        peer.link->send("after the close");
        ASSERT_TRUE(netwait::until([&] { return guest->closed.has_value(); }));
        EXPECT_EQ(guest->messages, (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(*guest->closed, heard);
        EXPECT_FALSE(guest->link->isOpen());
        EXPECT_FALSE(peer.closed) << "a close of our own is not told back";
    }
}

TEST_F(Network, AFrameOverTheLimitClosesTheLinkAtTheReceiver) {
    // The limit must hold at both ends, the side that connected and the side that was handed its
    // link.
    for (const bool guestSends : {true, false}) {
        SCOPED_TRACE(guestSends ? "guest to host" : "host to guest");
        Host host;
        ASSERT_TRUE(host.listener) << host.error;
        auto guest = connectTo(host.url());
        ASSERT_TRUE(netwait::until([&] { return guest->opened && host.peers.size() == 1; }));
        Heard& sender = guestSends ? *guest : *host.peers[0];
        Heard& receiver = guestSends ? *host.peers[0] : *guest;
        // A message of exactly the limit must arrive and one byte more must not. They are sent
        // back to back, so the receiver has to deliver the first before it closes over the second.
        const std::string largest(net::kMaxFrameBytes, 'x');
        sender.link->send(largest);
        sender.link->send(largest + "x");
        ASSERT_TRUE(netwait::until([&] { return sender.closed && receiver.closed; }));
        EXPECT_EQ(receiver.messages, std::vector<std::string>{largest});
        EXPECT_EQ(*receiver.closed, "frame too large");
        EXPECT_EQ(*sender.closed, "frame too large");
    }
}

TEST_F(Network, CloseEndsEveryCallback) {
    Host host;
    host.echo = true;
    ASSERT_TRUE(host.listener) << host.error;
    auto guest = connectTo(host.url());
    ASSERT_TRUE(netwait::until([&] { return guest->opened && host.peers.size() == 1; }));
    // The echoes of these are under way when the guest closes: none of them may reach it.
    for (int i = 0; i < 200; ++i) guest->link->send("ping " + std::to_string(i));
    // Waiting for the first echo makes sure that the guest's callbacks are already coming when it
    // closes.
    ASSERT_TRUE(netwait::until([&] { return !guest->messages.empty(); }));
    guest->link->close("bye");
    // Nothing posted has run between the close and this count, so a callback that runs later makes
    // the number differ.
    const int before = guest->callbacks;
    Heard& peer = *host.peers[0];
    ASSERT_TRUE(netwait::until([&] { return peer.closed.has_value(); }));
    // Whatever the guest's connection heard before its close went out was posted before the host heard the close.
    platform::runPosted();
    EXPECT_EQ(*peer.closed, "bye");
    EXPECT_EQ(peer.messages.size(), 200u) << "the queue goes before the close";
    EXPECT_EQ(guest->callbacks, before);
    EXPECT_FALSE(guest->closed);
}

TEST_F(Network, LettingGoOfALinkIsSafeAtAnyMoment) {
    // Let go of while connecting, then of an open link with messages still queued, then of the host's side.
    Host host;
    ASSERT_TRUE(host.listener) << host.error;
    {
        // The block ends the Heard as well as its link. A callback that still ran for this
        // connection would use an object that is gone.
        auto early = connectTo(host.url());
        early->link.reset();
    }
    auto guest = connectTo(host.url());
    // The connection let go of above may have reached the host as a peer of its own, so the
    // guest's is looked for at the back of the list and not at a fixed place.
    ASSERT_TRUE(netwait::until([&] { return guest->opened && !host.peers.empty() && host.peers.back()->opened; }));
    // The reference stays good when more peers arrive, since the vector moves its pointers and not
    // the objects they own.
    Heard& peer = *host.peers.back();
    // Well within what a link holds queued (kMaxQueuedBytes), all of it queued before the network's thread sends any.
    for (int i = 0; i < 50; ++i) guest->link->send(std::string(1000, 'a' + i % 26));
    const int heard = guest->callbacks;
    // Dropping the link acts as a close that gives the peer the reason "went away", and like close
    // it lets the queue out first and ends the callbacks.
    guest->link.reset();
    ASSERT_TRUE(netwait::until([&] { return peer.closed.has_value(); }));
    EXPECT_EQ(*peer.closed, "went away");
    EXPECT_EQ(peer.messages.size(), 50u) << "what was queued still goes";
    EXPECT_EQ(guest->callbacks, heard);

    auto second = connectTo(host.url());
    // The second guest's peer is known by being another object than the first guest's, so the wait
    // does not depend on how many peers came before.
    ASSERT_TRUE(netwait::until([&] { return second->opened && host.peers.back().get() != &peer; }));
    host.peers.back()->link->send("soon gone");
    host.peers.back()->link.reset();
    ASSERT_TRUE(netwait::until([&] { return second->closed.has_value(); }));
    EXPECT_EQ(*second->closed, "went away");
}

TEST_F(Network, ALinkClosesWhenThePeerStopsReading) {
    // A WebSocket server of the test's own that completes the handshake and then reads nothing, with a small
    // receive window so that the loopback's buffers fill soon.
    asio::io_context io;
    // The acceptor is opened step by step because the small receive buffer must be set before
    // listen, so that the accepted connection takes it over.
    tcp::acceptor acceptor(io);
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::receive_buffer_size(4096));
    acceptor.bind(endpoint);
    acceptor.listen();
    // The stream can only be built from a socket already accepted, so it starts empty. It lives
    // out here so that the connection stays up, unread, after the handlers return.
    std::optional<websocket::stream<beast::tcp_stream>> stuck;
    bool accepted = false;
    acceptor.async_accept([&](const error_code& error, tcp::socket socket) {
        if (error) return;
        stuck.emplace(std::move(socket));
        stuck->async_accept([&](const error_code& error) { accepted = !error; });
    });
    auto guest = connectTo(wsUrl("127.0.0.1", acceptor.local_endpoint().port()));
    ASSERT_TRUE(netwait::until([&] {
        runReady(io);
        return guest->opened && accepted;
    }));
    // Sent in rounds, each let through to the network's thread, until the link gives up (bounded: 40 MB at most).
    const std::string message(4000, 'z');
    for (int round = 0; round < 100 && !guest->closed; ++round) {
        for (int i = 0; i < 100; ++i) guest->link->send(message);
        // The result is ignored on purpose: running out of these 0.02 seconds only means that the
        // next round is due. The wait after the loop is the one that must succeed.
        netwait::until([&] { return guest->closed.has_value(); }, 0.02);
    }
    ASSERT_TRUE(netwait::until([&] { return guest->closed.has_value(); }));
    EXPECT_EQ(*guest->closed, "not reading");
    EXPECT_FALSE(guest->link->isOpen());
}

// ---- What is no game of ours ----

TEST_F(Network, ABinaryFrameClosesTheLinkWithAReason) {
    Host host;
    ASSERT_TRUE(host.listener) << host.error;
    asio::io_context io;
    websocket::stream<beast::tcp_stream> client(io);
    std::optional<error_code> readError;
    const std::string binary = "\x01\x02\x03";
    client.next_layer().async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), host.listener->port()),
                                      [&](const error_code& error) {
                                          if (error) return;
                                          // Each step starts in the handler of the one before. If
                                          // one fails the chain just stops, no peer is ever
                                          // closed, and the bounded wait below reports it.
                                          client.async_handshake("127.0.0.1", "/", [&](const error_code& error) {
                                              if (error) return;
                                              client.binary(true);
                                              // The write does not copy the bytes, so binary is a
                                              // local of the test and outlives it.
                                              client.async_write(asio::buffer(binary),
                                                                 [](const error_code&, std::size_t) {});
                                          });
                                      });
    beast::flat_buffer buffer;
    ASSERT_TRUE(netwait::until([&] {
        runReady(io);
        return host.peers.size() == 1 && host.peers[0]->closed;
    }));
    EXPECT_EQ(*host.peers[0]->closed, "binary frame");
    EXPECT_TRUE(host.peers[0]->messages.empty());
    // The client reads only now, to take in the close frame. Beast reports that as the error
    // websocket::error::closed and keeps the code and the words in reason().
    client.async_read(buffer, [&](const error_code& error, std::size_t) { readError = error; });
    ASSERT_TRUE(netwait::until([&] {
        runReady(io);
        return readError.has_value();
    }));
    EXPECT_EQ(*readError, websocket::error::closed);
    EXPECT_EQ(client.reason().code, websocket::close_code::unknown_data);
    EXPECT_EQ(std::string(client.reason().reason), "binary frame");
}

TEST_F(Network, AConnectionThatIsNoWebSocketIsDropped) {
    // The silent client and the one that sends half a request are dropped only when this runs out,
    // so it is short.
    net::setHandshakeTimeoutForTests(0.3);
    Host host;
    ASSERT_TRUE(host.listener) << host.error;
    // The text holds a NUL, so its length comes from sizeof less the closing NUL, since a string
    // built from the pointer alone would stop at the fourth byte. The space after \xff ends that
    // escape.
    const char garbage[] = "\x16\x03\x01\x00\xff garbage\r\n\r\n";  // a TLS hello's start, and a NUL
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"silence", ""},
        {"garbage", std::string(garbage, sizeof garbage - 1)},
        {"plain HTTP", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        {"half a request", "GET / HTTP/1.1\r\nHost: 127"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        RawSocket raw;
        ASSERT_TRUE(raw.connect(host.listener->port()));
        if (!bytes.empty()) {
            // MSG_NOSIGNAL makes a send on a connection already closed return an error, where
            // SIGPIPE would end the whole test program.
            ASSERT_EQ(::send(raw.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        }
        EXPECT_TRUE(netwait::until([&] { return raw.closedByPeer(); }));
    }
    // A connection reaches onPeer only after its WebSocket handshake, so none of these has become
    // a peer.
    EXPECT_TRUE(host.peers.empty());
    // The listener took all that in its stride.
    auto guest = connectTo(host.url());
    EXPECT_TRUE(netwait::until([&] { return guest->opened && host.peers.size() == 1; }));
}

// ---- Listening ----

TEST_F(Network, ListeningSaysWhyItCannot) {
    Host first;
    ASSERT_TRUE(first.listener) << first.error;
    std::string error;
    EXPECT_EQ(net::listen("127.0.0.1", first.listener->port(), error), nullptr);
    EXPECT_EQ(error, "address already in use");
    EXPECT_EQ(net::listen("not an address", 0, error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(Network, ALinkWhoseListenerHasGoneIsNotHandedOver) {
    Host host;
    ASSERT_TRUE(host.listener) << host.error;
    auto kept = connectTo(host.url());
    ASSERT_TRUE(netwait::until([&] { return kept->opened && host.peers.size() == 1; }));
    // The port is kept aside because the listener that knows it is about to go.
    const std::uint16_t port = host.listener->port();
    auto late = connectTo(host.url());
    // The listener goes before its next link reaches the game: that link is closed, and nothing new is accepted.
    host.listener.reset();
    ASSERT_TRUE(netwait::until([&] { return late->closed.has_value(); }));
    EXPECT_EQ(host.peers.size(), 1u);
    auto refused = connectTo(wsUrl("127.0.0.1", port));
    ASSERT_TRUE(netwait::until([&] { return refused->closed.has_value(); }));
    EXPECT_EQ(*refused->closed, "connection refused");
    // The link handed over before stays.
    kept->link->send("still here");
    ASSERT_TRUE(netwait::until([&] { return !host.peers[0]->messages.empty(); }));
}

TEST_F(Network, ShutdownClosesEverythingAndStartsAgainOnDemand) {
    Host host;
    ASSERT_TRUE(host.listener) << host.error;
    auto guest = connectTo(host.url());
    ASSERT_TRUE(netwait::until([&] { return guest->opened && host.peers.size() == 1; }));
    guest->link->send("lost");
    net::shutdown();
    // Stopping a network that is already stopped must do nothing.
    net::shutdown();
    // Nothing the network heard before it stopped reaches the game, and the links it leaves answer as closed ones.
    platform::dropPosted();
    guest->link->send("into the void");
    guest->link->close("late");
    // runPosted tells how many callbacks it ran. Zero shows that neither the send nor the close on
    // a dead link posted anything.
    EXPECT_EQ(platform::runPosted(), 0u);

    // Listening again starts the network anew, with no call to ask for it.
    Host again;
    ASSERT_TRUE(again.listener) << again.error;
    auto second = connectTo(again.url());
    second->link->send("back");
    ASSERT_TRUE(netwait::until([&] { return again.peers.size() == 1 && !again.peers[0]->messages.empty(); }));
    EXPECT_EQ(again.peers[0]->messages, std::vector<std::string>{"back"});
}

TEST(NetworkAddresses, TheLoopbackComesOnlyWhenNothingElseDoes) {
    const std::vector<std::string> addresses = net::localAddresses();
    ASSERT_FALSE(addresses.empty());
    bool sawV6 = false;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        error_code error;
        // The overload with an error code is used so that a malformed address fails the check
        // below with its text, where the other would throw.
        const asio::ip::address address = asio::ip::make_address(addresses[i], error);
        ASSERT_FALSE(error) << addresses[i];
        if (address.is_loopback()) {
            EXPECT_EQ(addresses.size(), 1u) << addresses[i];
        }
        // Once an IPv6 address has been seen, an IPv4 one after it is out of order: the IPv4
        // addresses come first.
        if (address.is_v6()) sawV6 = true;
        if (address.is_v4()) {
            EXPECT_FALSE(sawV6) << addresses[i] << " after an IPv6 address";
        }
        // Comparing each address with those before it covers every pair once, so a duplicate
        // anywhere is found.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(addresses[i], addresses[j]);
    }
}

// ---- wss:// ----

// A TLS WebSocket server of the test's own that echoes every message, on an io_context that the waits poll.
class TlsEchoServer {
public:
    // The certificate and key are loaded before the first accept, since each session takes its TLS
    // settings from tls_. Loading throws if a file can't be used.
    TlsEchoServer(const std::string& certificate, const std::string& key)
        : tls_(ssl::context::tls_server), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        tls_.use_certificate_chain_file(certificate);
        tls_.use_private_key_file(key, ssl::context::pem);
        accept();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    // The server's handlers run only inside this call, on the test's thread, so they need no
    // locks, and a wait that doesn't call it leaves the server standing still.
    void poll() { runReady(io_); }

private:
    using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
    // A session is owned by the handlers it has pending, each of which holds self. When one
    // returns on an error without starting another step, the last owner goes and the connection
    // closes with it.
    struct Session : std::enable_shared_from_this<Session> {
        Session(tcp::socket socket, ssl::context& tls) : ws(std::move(socket), tls) {}
        Stream ws;
        beast::flat_buffer buffer;
        void start() {
            // The layers open from the inside out: TLS first, then the WebSocket handshake over
            // it, then the loop of reads and echoes.
            ws.next_layer().async_handshake(ssl::stream_base::server, [self = shared_from_this()](const error_code& e) {
                if (!e) self->ws.async_accept([self](const error_code& e) {
                    if (!e) self->read();
                });
            });
        }
        void read() {
            ws.async_read(buffer, [self = shared_from_this()](const error_code& e, std::size_t) {
                if (e) return;
                self->ws.text(true);
                // The echo needs a copy of its own, because the buffer is cleared for the next
                // read while the write still uses the bytes. The write's handler holds the copy
                // until it is done.
                auto text = std::make_shared<std::string>(beast::buffers_to_string(self->buffer.data()));
                self->buffer.clear();
                self->ws.async_write(asio::buffer(*text), [self, text](const error_code& e, std::size_t) {
                    // The next read starts only after the echo has gone, so a session never has
                    // two writes under way.
                    if (!e) self->read();
                });
            });
        }
    };
    void accept() {
        acceptor_.async_accept([this](const error_code& error, tcp::socket socket) {
            if (error) return;
            std::make_shared<Session>(std::move(socket), tls_)->start();
            // Each accept takes one connection, so the next is asked for here. After an error no
            // more are taken.
            accept();
        });
    }

    // Declared first so that it is built before the acceptor that runs on it and destroyed after
    // it.
    asio::io_context io_;
    ssl::context tls_;
    tcp::acceptor acceptor_;
};

// The links find the certificates they trust through SSL_CERT_FILE, so the tests here change that
// variable and the fixture restores it. Making certificates needs the openssl command, and is done
// once for the whole suite.
class SecureNetwork : public Network {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchFolder("kestrin-tls");
        ASSERT_FALSE(scratch_->path().empty());
        // "good" and "other" carry the same names but different keys, so only trust tells them
        // apart. "elsewhere" is wrong in its name alone.
        makeCertificate("good", "subjectAltName=DNS:localhost,IP:127.0.0.1");
        makeCertificate("other", "subjectAltName=DNS:localhost,IP:127.0.0.1");
        makeCertificate("elsewhere", "subjectAltName=DNS:elsewhere.invalid");
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    static std::string file(const std::string& name) { return (scratch_->path() / name).string(); }
    // Each certificate is signed by its own key, so one .pem file serves both as what the server
    // shows and as what a guest trusts. -nodes leaves the key without a passphrase. The subject is
    // localhost in all of them, so "elsewhere" also shows that its alternative name is what
    // counts.
    static void makeCertificate(const std::string& name, const std::string& altNames) {
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                    " -subj /CN=localhost -addext '" + altNames + "' -keyout '" + file(name + ".key") +
                                    "' -out '" + file(name + ".pem") + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void SetUp() override {
        // An empty optional means that the variable was not set, which TearDown tells apart from
        // one set to an empty text.
        if (const char* was = std::getenv("SSL_CERT_FILE")) savedCertFile_ = was;
    }
    void TearDown() override {
        // The network's thread is stopped first, so that nothing reads the environment as it is put back.
        Network::TearDown();
        if (savedCertFile_) {
            ::setenv("SSL_CERT_FILE", savedCertFile_->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }

    // Static because the suite's set-up runs before any fixture object exists.
    static ScratchFolder* scratch_;
    std::optional<std::string> savedCertFile_;
};

ScratchFolder* SecureNetwork::scratch_ = nullptr;

TEST_F(SecureNetwork, AServerIsTrustedOnlyWithTheRightCertificateForItsName) {
    struct Case {
        std::string serverCertificate, trusted, host;
        bool opens;
        std::string reason;  // how the reason starts
    };
    const std::string refused = "certificate verify failed";
    // The third case has the right name but trusts another certificate; the fourth is trusted but
    // made for another name. Each fails for one cause only.
    const std::vector<Case> cases = {
        {"good", "good", "localhost", true, ""},
        {"good", "good", "127.0.0.1", true, ""},
        {"good", "other", "localhost", false, refused},  // a certificate no one trusts
        {"elsewhere", "elsewhere", "localhost", false, refused + ": the certificate is not for localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverCertificate + " trusting " + c.trusted + " at " + c.host);
        TlsEchoServer server(file(c.serverCertificate + ".pem"), file(c.serverCertificate + ".key"));
        ::setenv("SSL_CERT_FILE", file(c.trusted + ".pem").c_str(), 1);
        net::Url url = wsUrl(c.host, server.port(), "/room/new");
        url.tls = true;
        auto guest = connectTo(url);
        // Sent before the link is open, so it waits in the queue. Its echo shows that the whole
        // path through TLS works.
        guest->link->send("over TLS");
        ASSERT_TRUE(netwait::until([&] {
            server.poll();
            return !guest->messages.empty() || guest->closed;
        }));
        if (c.opens) {
            EXPECT_TRUE(guest->opened);
            EXPECT_EQ(guest->messages, std::vector<std::string>{"over TLS"});
            // The text after << is evaluated only when the check fails, which is just when closed
            // holds a reason to print.
            EXPECT_FALSE(guest->closed) << *guest->closed;
        } else {
            EXPECT_FALSE(guest->opened);
            ASSERT_TRUE(guest->closed);
            EXPECT_EQ(guest->closed->rfind(c.reason, 0), 0u) << *guest->closed;
        }
        guest.reset();
        // The network's thread is stopped before the next case changes SSL_CERT_FILE, so nothing
        // reads the environment during the change and the next link starts with the new file.
        net::shutdown();
        platform::dropPosted();
    }
}

}  // namespace
