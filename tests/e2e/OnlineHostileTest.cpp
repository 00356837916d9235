// A hostile peer against the real game: a headless host on the loopback, and the test on the other end of the line
// sending what no game would. Whatever it sends, the game neither crashes nor hangs: it drops the peer with the
// reason, says so, and its run ends by itself with status 0 (an online run ends with its session). A frame too
// large for the line never reaches the game at all: the host waits on for a real guest.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "net/Network.h"
#include "platform/Inbox.h"
#include "tests/support/BackgroundProcess.h"
#include "tests/support/RawPeer.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

class OnlineHostile : public ::testing::Test {
protected:
    void TearDown() override {
        net::shutdown();
        platform::dropPosted();
    }

    // A host that waits for a guest; its port.
    std::uint16_t host(BackgroundProcess& game) {
        const auto port = game.waitForErr("hosting on port (\\d+)", 20);
        EXPECT_TRUE(port) << game.err();
        return port ? static_cast<std::uint16_t>(std::stoi(*port)) : 0;
    }
    std::vector<std::string> args() const {
        return {KESTRIN_BINARY, "--headless", "--host", "0", "--seed", "5", "--quit-after", "60"};
    }
    ScratchFolder scratch{"kestrin-hostile"};
};

// Random text the line carries (a text frame must be UTF-8, or the line itself refuses it): printable ASCII.
std::string randomText(std::mt19937& random, size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = static_cast<char>(32 + random() % 95);
    return s;
}

TEST_F(OnlineHostile, WhateverAPeerSendsTheGameDropsItWithTheReasonAndEndsItsRunByItself) {
    ASSERT_FALSE(scratch.path().empty());
    std::mt19937 random(21);
    struct Case {
        const char* name;
        bool helloFirst;
        std::vector<std::string> frames;
        const char* reason;
    };
    std::vector<std::string> flood(400, "ping n=1");
    const std::vector<Case> cases = {
        {"random text", false, {randomText(random, 300)}, "(protocol)"},
        {"random text after the hello", true, {randomText(random, 40), randomText(random, 500)}, "(protocol)"},
        {"a message before the hello", false, {"release seq=1 shot=1 player=1 power=100 angle=3"}, "(protocol)"},
        {"numbers that are not finite", true, {"aim player=1 power=nan angle=inf"}, "(protocol)"},
        {"a release out of turn", true, {"release seq=1 shot=1 player=1 power=100 angle=3"}, "(out-of-turn)"},
        {"a shot for this side's figure", true, {"release seq=1 shot=1 player=0 power=100 angle=3"}, "(out-of-turn)"},
        {"a flood", true, flood, "(flood)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "host" + std::to_string(n++);
        BackgroundProcess game(args(), scratch.path() / (name + ".out"), scratch.path() / (name + ".err"));
        const std::uint16_t port = host(game);
        ASSERT_NE(port, 0);
        rawpeer::Peer peer(port);
        ASSERT_TRUE(peer.connect());
        if (c.helloFirst) {
            peer.hello();
            ASSERT_TRUE(peer.waitFor("setup "));
        }
        for (const std::string& frame : c.frames) peer.send(frame);
        EXPECT_TRUE(peer.waitFor("leave "));
        const auto status = game.wait(20);
        ASSERT_TRUE(status) << "the game did not end its run";
        EXPECT_EQ(*status, 0) << game.err();
        EXPECT_NE(game.err().find(std::string("dropped the other side ") + c.reason), std::string::npos)
            << game.err();
    }
}

TEST_F(OnlineHostile, AFrameTooLargeForTheLineClosesItAndTheHostWaitsOnForARealGuest) {
    ASSERT_FALSE(scratch.path().empty());
    BackgroundProcess game(args(), scratch.path() / "host.out", scratch.path() / "host.err");
    const std::uint16_t port = host(game);
    ASSERT_NE(port, 0);
    {
        rawpeer::Peer big(port);
        ASSERT_TRUE(big.connect());
        big.hello();
        ASSERT_TRUE(big.waitFor("setup "));
        big.send(std::string(8000, 'x'));
        EXPECT_TRUE(netwait::until([&] { return big.closed.has_value(); }));
    }
    ASSERT_TRUE(game.waitForErr("waiting for the other side", 20)) << game.err();
    EXPECT_TRUE(game.running());
    // The same seat, come back with its token: the match goes on.
    rawpeer::Peer back(port);
    ASSERT_TRUE(back.connect());
    back.hello(true, 1);
    EXPECT_TRUE(back.waitFor("hello "));
    EXPECT_TRUE(game.waitForErr("the other side is back", 20)) << game.err();
    game.kill(SIGTERM);
    EXPECT_EQ(game.wait(20), std::optional<int>(143));
}

}  // namespace
