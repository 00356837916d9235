// LAN discovery: the announcement's line read strictly, and announcers and browsers that find each other over real
// multicast. Multicast goes only where a test sends it: the tests that send run again in a child process inside a
// network namespace of their own, whose loopback carries the group (or, to see the game carry on without
// multicast, does not). Without root to make one they skip.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/LanDiscovery.h"
#include "platform/Inbox.h"
#include "platform/Log.h"

namespace {

using namespace std::chrono_literals;

// ---- The line ----


TEST(LanAnnouncement, IsReadStrictly) {
    const std::string longest32(32, 'n');
    const std::vector<std::pair<std::string, bool>> cases = {
        {"kestrin-lan 1 1.2.0 47010 desk", true},
        {"kestrin-lan 1 1.2.0+git~3-rc1 1 a.b_c-D9", true},
        {"kestrin-lan 1 1.2.0 65535 " + longest32, true},
        {"kestrin-lan 1 " + longest32 + " 47010 desk", true},
        {"", false},
        {"kestrin-lan", false},
        {"kestrin-lan 1 1.2.0 47010", false},              // no name
        {"kestrin-lan 1 1.2.0 47010 desk extra", false},   // a sixth field
        {"kestrin-lan 1 1.2.0 47010 desk ", false},        // a trailing space
        {"kestrin-lan 1 1.2.0 47010 desk\n", false},       // a trailing newline
        {" kestrin-lan 1 1.2.0 47010 desk", false},        // a leading space
        {"kestrin-lan  1 1.2.0 47010 desk", false},        // two spaces
        {"kestrin-lan\t1 1.2.0 47010 desk", false},
        {"Kestrin-lan 1 1.2.0 47010 desk", false},         // the magic is exact
        {"kestrin-lan 2 1.2.0 47010 desk", false},         // a protocol we do not speak
        {"kestrin-lan 01 1.2.0 47010 desk", false},
        {"kestrin-lan 1 1.2.0 0 desk", false},
        {"kestrin-lan 1 1.2.0 65536 desk", false},
        {"kestrin-lan 1 1.2.0 99999999999999999999 desk", false},
        {"kestrin-lan 1 1.2.0 047010 desk", false},        // a leading zero
        {"kestrin-lan 1 1.2.0 +4701 desk", false},
        {"kestrin-lan 1 1.2.0 -4701 desk", false},
        {"kestrin-lan 1 1.2.0 4701x desk", false},
        {"kestrin-lan 1 1.2.0 47010 " + longest32 + "n", false},    // a name of 33
        {"kestrin-lan 1 " + longest32 + "1 47010 desk", false},     // a version of 33
        {"kestrin-lan 1 1.2/0 47010 desk", false},
        {"kestrin-lan 1 1.2.0 47010 de$k", false},
        {"kestrin-lan 1 1.2.0 47010 d\xc3\xa9sk", false},
        {std::string("kestrin-lan 1 1.2.0 47010 de\0sk", 30), false},
    };
    for (const auto& [text, good] : cases) {
        const auto game = net::parseAnnouncement(text, "192.0.2.7");
        EXPECT_EQ(game.has_value(), good) << '"' << text << '"';
    }
    const auto game = net::parseAnnouncement("kestrin-lan 1 1.2.0+git 47010 desk-1", "192.0.2.7");
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->name, "desk-1");
    EXPECT_EQ(game->address, "192.0.2.7");
    EXPECT_EQ(game->port, 47010);
    EXPECT_EQ(game->version, "1.2.0+git");
}

TEST(LanAnnouncement, NamesTheMachineInCharactersTheBrowserReads) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"desk", "desk"},
        {"my desk (kitchen)", "mydeskkitchen"},
        {"caf\xc3\xa9.local", "caf.local"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {"", "kestrin"},
        {"!!!", "kestrin"},
    };
    for (const auto& [machine, name] : cases) {
        EXPECT_EQ(net::lanName(machine), name) << machine;
        // Whatever the machine is called, the line it announces is one its browsers list.
        const auto game = net::parseAnnouncement(net::announcementLine(47010, KESTRIN_VERSION, net::lanName(machine)),
                                                 "192.0.2.7");
        ASSERT_TRUE(game.has_value()) << machine;
        EXPECT_EQ(game->name, name);
        EXPECT_EQ(game->version, KESTRIN_VERSION);
    }
}

// ---- On the wire, inside a namespace of the test's own ----

constexpr char kInsideVariable[] = "KESTRIN_LAN_NAMESPACE";

bool insideNamespace() { return std::getenv(kInsideVariable) != nullptr; }

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

enum class Multicast { Routed, Unrouted };

// Runs the current test again in a child process inside a new network namespace (its loopback up and, when
// Routed, carrying the multicast range), removes the namespace, and fails when the child did not pass.
void runInsideNamespace(Multicast multicast) {
    if (::geteuid() != 0) GTEST_SKIP() << "multicast is tested inside a network namespace, which needs root";
    if (run("command -v ip") != 0) GTEST_SKIP() << "multicast is tested inside a network namespace: no ip command";
    static int made = 0;
    const std::string ns = "kestrin-lan-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
    if (run("ip netns add " + ns) != 0) GTEST_SKIP() << "ip netns add failed: no network namespaces here";
    struct Remove {
        std::string ns;
        ~Remove() { run("ip netns del " + ns); }
    } remove{ns};
    ASSERT_EQ(run("ip -n " + ns + " link set lo up"), 0);
    if (multicast == Multicast::Routed) {
        ASSERT_EQ(run("ip -n " + ns + " route add 224.0.0.0/4 dev lo src 127.0.0.1"), 0);
    }

    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    // The child is bounded as the test is: whatever it does, it is gone within a minute. It writes no report file
    // of its own over the program's, and no colours into the summary read below.
    const std::string command = "timeout -k 5 60 ip netns exec " + ns + " env -u GTEST_OUTPUT GTEST_COLOR=no " +
                                kInsideVariable + "=1 '" + self + "' --gtest_filter=" + filter + " 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
    const int status = ::pclose(child);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Polls until `done` (running the game's posted work meanwhile, as the game's thread would), at most 10 s.
template <class Done>
bool waitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        platform::runPosted();
        if (done()) return true;
        pollfd wait{platform::postedWorkFd(), POLLIN, 0};
        ::poll(&wait, 1, 20);
    }
    platform::runPosted();
    return done();
}

std::vector<std::uint16_t> ports(const net::LanBrowser& browser) {
    std::vector<std::uint16_t> list;
    for (const auto& game : browser.games()) list.push_back(game.port);
    return list;
}

// Short periods, so that a silent game goes within a test's patience; put back at the end.
class LanOnTheWire : public ::testing::Test {
protected:
    void SetUp() override { net::setLanTimingForTests(50ms, 600ms); }
    void TearDown() override {
        net::setLanTimingForTests(net::kLanPeriod, net::kLanExpiry);
        platform::dropPosted();
    }
};

TEST_F(LanOnTheWire, BrowsersListEveryGameHeardAndForgetOneThatFellSilent) {
    if (!insideNamespace()) return runInsideNamespace(Multicast::Routed);

    // Two browsers on one machine share the port, and each hears every game.
    auto first = net::browseGames();
    auto second = net::browseGames();
    // What the first browser lists each time it tells the game of a change.
    std::vector<std::vector<std::uint16_t>> told;
    first->onChange = [&] { told.push_back(ports(*first)); };
    auto desk = net::announceGame(47010, KESTRIN_VERSION);
    ASSERT_NE(desk, nullptr);
    // The list changes on the browser's thread before the game's thread hears of it.
    ASSERT_TRUE(waitUntil([&] { return ports(*first).size() == 1 && ports(*second).size() == 1 && !told.empty(); }));
    const auto game = first->games().at(0);
    EXPECT_EQ(game.port, 47010);
    EXPECT_EQ(game.address, "127.0.0.1");
    EXPECT_EQ(game.version, KESTRIN_VERSION);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(game.name, net::lanName(host));

    auto laptop = net::announceGame(47020, KESTRIN_VERSION);
    ASSERT_NE(laptop, nullptr);
    ASSERT_TRUE(waitUntil([&] { return ports(*second).size() == 2 && !told.empty() && told.back().size() == 2; }));
    EXPECT_EQ(ports(*first), (std::vector<std::uint16_t>{47010, 47020}));

    // The later game falls silent and goes, and that is the only change: the earlier one, announcing still, stays
    // all along. A list that dropped games by when they were first heard would drop the earlier one first.
    told.clear();
    laptop.reset();
    ASSERT_TRUE(waitUntil([&] { return ports(*second).size() == 1 && !told.empty(); }))
        << "the silent game was never forgotten";
    EXPECT_EQ(told, std::vector<std::vector<std::uint16_t>>{{47010}});
    EXPECT_EQ(ports(*second), std::vector<std::uint16_t>{47010});

    desk.reset();
    ASSERT_TRUE(waitUntil([&] { return first->games().empty(); }));
}

TEST_F(LanOnTheWire, ABrowserGoneBeforeItsNewsArrivesIsNeverCalled) {
    if (!insideNamespace()) return runInsideNamespace(Multicast::Routed);

    bool called = false;
    auto browser = net::browseGames();
    browser->onChange = [&] { called = true; };
    auto desk = net::announceGame(47010, KESTRIN_VERSION);
    ASSERT_NE(desk, nullptr);
    // The game's thread is busy: the news waits in its inbox while the browser is destroyed.
    pollfd news{platform::postedWorkFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&news, 1, 10000), 1);
    ASSERT_FALSE(called);
    browser.reset();
    platform::runPosted();
    EXPECT_FALSE(called);
}

// Sends one datagram to the announcements' group, as another machine on the network would.
void sendToGroup(const std::string& text) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(47012);
    ::inet_pton(AF_INET, "239.255.47.10", &group.sin_addr);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &one, sizeof one);
    EXPECT_EQ(::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&group), sizeof group),
              static_cast<ssize_t>(text.size()));
    ::close(fd);
}

TEST_F(LanOnTheWire, AFloodOfMadeUpGamesFillsTheListNoFurther) {
    if (!insideNamespace()) return runInsideNamespace(Multicast::Routed);

    auto browser = net::browseGames();
    // Each names a port of its own, so each would be a game of its own; the one too long for an announcement
    // is never listed.
    sendToGroup(std::string(600, 'k'));
    for (int port = 1; port <= 100; ++port) sendToGroup(net::announcementLine(port, "1.0", "flood"));
    // The first game heard again under another name, last: once the list shows the name, the browser has read
    // the whole flood, which arrives in the order sent.
    sendToGroup(net::announcementLine(1, "1.0", "renamed"));
    ASSERT_TRUE(waitUntil([&] {
        const auto games = browser->games();
        return !games.empty() && games.front().name == "renamed";
    }));
    const auto games = browser->games();
    ASSERT_EQ(games.size(), 32u);
    EXPECT_EQ(games.back().port, 32);
}

TEST_F(LanOnTheWire, WithoutMulticastTheGameSaysSoOnceAndCarriesOn) {
    if (!insideNamespace()) return runInsideNamespace(Multicast::Unrouted);

    std::vector<std::string> lines;
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    auto announcer = net::announceGame(47010, KESTRIN_VERSION);
    EXPECT_EQ(announcer, nullptr);
    EXPECT_EQ(lines.size(), 1u);
    auto browser = net::browseGames();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->games().empty());
    EXPECT_EQ(lines.size(), 2u);
    platform::setLogSink({});
    for (const auto& line : lines) EXPECT_NE(line.find("LAN: "), std::string::npos) << line;
}

}  // namespace
