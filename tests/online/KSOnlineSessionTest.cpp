// The online session against a peer of the test's own: a real WebSocket link on the loopback, whose frames the
// test writes by hand, so that it can be exactly as right or as wrong as a test needs. The game's clock is the
// virtual one: pings, the silence that pauses and the 30 s that end a pause pass when the test advances it.

#include <gtest/gtest.h>

#include "match/KSGameView.h"
#include "net/Message.h"
#include "net/Network.h"
#include "online/KSMatchDigest.h"
#include "online/KSOnlineSession.h"
#include "platform/Inbox.h"
#include "player/KSPlayer.h"
#include "tests/support/LaunchedGame.h"
#include "tests/support/NetWait.h"
#include "tests/support/RawPeer.h"

namespace {

using netwait::until;
using rawpeer::kToken;
using rawpeer::Peer;

class OnlineSession : public shelltest::LaunchedGame {
protected:
    void SetUp() override {
        LaunchedGame::SetUp();
        KSOnlineSession::setNetworkAllowed(true);
        KSOnlineSession::Plan plan;
        plan.role = KSOnlineSession::Role::Host;
        plan.port = 0;
        std::string error;
        session = KSOnlineSession::begin(plan, error);
        ASSERT_TRUE(session) << error;
    }
    void TearDown() override {
        session.reset();
        KSOnlineSession::resetForTests();
        net::shutdown();
        platform::dropPosted();
        LaunchedGame::TearDown();
    }

    // A guest that said hello, and the match it started.
    std::unique_ptr<Peer> joined() {
        auto peer = std::make_unique<Peer>(session->listeningPort());
        EXPECT_TRUE(peer->connect());
        peer->hello();
        EXPECT_TRUE(peer->waitFor("setup "));
        EXPECT_TRUE(until([] { return KSGameView::currentGame() && KSGameView::currentGame()->isOnline(); }));
        advance(0.5);
        return peer;
    }

    // The host's shot: a drag that looses an arrow, and the flight to its rest.
    void hostShoots() {
        drag({300, 60}, {150, 210});
        advance(8);
    }

    bool endedWith(KSOnlineSession::Peer peer) {
        return until([&] { return session->ended(); }) && session->peer() == peer;
    }

    std::shared_ptr<KSOnlineSession> session;
};

TEST_F(OnlineSession, AGuestsHelloGetsTheHostsHelloAndSetUpAndTheMatchBeginsWithTheHostToShoot) {
    auto peer = joined();
    ASSERT_TRUE(peer->waitFor("hello "));
    std::string why;
    auto hello = net::decode(*peer->waitFor("hello "), why);
    ASSERT_TRUE(hello) << why;
    EXPECT_EQ(std::get<net::Hello>(*hello).role, "host");
    auto match = KSGameView::currentGame();
    ASSERT_TRUE(match && match->isOnline());
    EXPECT_EQ(match->localPlayer(), 0);
    EXPECT_EQ(session->peer(), KSOnlineSession::Peer::Connected);
    ASSERT_TRUE(KSPlayer::currentPlayer());
    EXPECT_EQ(KSPlayer::currentPlayer()->playerId(), 0);
}

// Whatever the other side sends that breaks the rules ends the session with its reason, and the game goes on.
TEST_F(OnlineSession, APeerThatBreaksTheRulesIsDroppedWithTheReason) {
    struct Case {
        const char* frame;
        const char* reason;
    };
    const Case cases[] = {
        {"garbage that is no message", "protocol"},
        {"aim player=1 power=nan angle=0", "protocol"},
        {"release seq=1 shot=1 player=1 power=200 angle=3.9", "out-of-turn"},
        {"setup seq=1 seed=1 mode=two first=0", "protocol"},
        {"digest seq=1 shot=7 value=0123456789abcdef", "protocol"},
        {"options seq=5 player=1 bow=bow color=red", "protocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        if (!session) {
            KSOnlineSession::Plan plan;
            plan.port = 0;
            std::string error;
            session = KSOnlineSession::begin(plan, error);
            ASSERT_TRUE(session) << error;
        }
        auto peer = joined();
        peer->send(std::string(c.frame));
        EXPECT_TRUE(endedWith(KSOnlineSession::Peer::Left));
        auto leave = peer->waitFor("leave ");
        ASSERT_TRUE(leave);
        EXPECT_NE(leave->find(std::string("reason=") + c.reason), std::string::npos) << *leave;
        EXPECT_EQ(logMentions("online: dropped the other side"), 1);
        log.clear();
        session.reset();
    }
}

TEST_F(OnlineSession, AFloodOfMessagesIsDroppedAsAFlood) {
    auto peer = joined();
    for (int i = 0; i < 300; ++i) peer->send("ping n=" + std::to_string(i));
    EXPECT_TRUE(endedWith(KSOnlineSession::Peer::Left));
    auto leave = peer->waitFor("leave ");
    ASSERT_TRUE(leave);
    EXPECT_NE(leave->find("reason=flood"), std::string::npos) << *leave;
}

TEST_F(OnlineSession, AnotherVersionIsRefusedAtTheHelloNamingBothVersions) {
    Peer peer(session->listeningPort());
    ASSERT_TRUE(peer.connect());
    peer.hello(false, 0, "0.1.0");
    EXPECT_TRUE(endedWith(KSOnlineSession::Peer::Left));
    auto leave = peer.waitFor("leave ");
    ASSERT_TRUE(leave);
    EXPECT_NE(leave->find("reason=version"), std::string::npos);
    EXPECT_NE(session->endMessage().find("0.1.0"), std::string::npos) << session->endMessage();
    EXPECT_NE(session->endMessage().find(KESTRIN_VERSION), std::string::npos) << session->endMessage();
}

TEST_F(OnlineSession, TheOtherSidesShotFliesHereAsItsPlayerLoosedIt) {
    auto peer = joined();
    hostShoots();
    auto match = KSGameView::currentGame();
    ASSERT_EQ(match->shots(), 1u);
    ASSERT_TRUE(peer->waitFor("release "));
    ASSERT_TRUE(peer->waitFor("digest "));
    // The guest's own: its digest of the host's shot, which agrees, then its release.
    std::string why;
    auto digest = std::get<net::Digest>(*net::decode(*peer->waitFor("digest "), why));
    net::Digest theirs;
    theirs.seq = 1;
    theirs.shot = 1;
    theirs.value = digest.value;
    peer->send(theirs);
    ASSERT_TRUE(until([&] { return session->agreed() == 1; }));
    net::Aim aim;
    aim.player = 1;
    aim.power = 150;
    aim.angle = -0.7f;
    peer->send(aim);
    ASSERT_TRUE(until([&] { return !match->angleLabel_->isHidden(); }));
    net::Release release;
    release.seq = 2;
    release.shot = 2;
    release.player = 1;
    release.power = 150;
    release.angle = -0.7f;
    peer->send(release);
    ASSERT_TRUE(until([&] { return match->shots() == 2; }));
    EXPECT_EQ(session->peer(), KSOnlineSession::Peer::Connected);
}

TEST_F(OnlineSession, DigestsThatDifferEndTheMatchOutOfStepWithBothInTheLog) {
    auto peer = joined();
    hostShoots();
    ASSERT_TRUE(peer->waitFor("digest "));
    net::Digest theirs;
    theirs.seq = 1;
    theirs.shot = 1;
    theirs.value = 0x0123456789abcdefULL;
    peer->send(theirs);
    EXPECT_TRUE(endedWith(KSOnlineSession::Peer::Left));
    EXPECT_NE(session->endMessage().find("Out of step"), std::string::npos);
    EXPECT_EQ(logMentions("out of step after shot 1"), 1);
    EXPECT_EQ(logMentions("0123456789abcdef"), 1);
    auto leave = peer->waitFor("leave ");
    ASSERT_TRUE(leave);
    EXPECT_NE(leave->find("reason=out-of-step"), std::string::npos);
}

TEST_F(OnlineSession, SilencePausesTheMatchAndThirtySecondsMoreEndIt) {
    auto peer = joined();
    auto match = KSGameView::currentGame();
    advance(4.5);
    EXPECT_EQ(session->peer(), KSOnlineSession::Peer::Paused);
    EXPECT_TRUE(match->isWaitingShown());
    // Paused, this side cannot shoot.
    drag({300, 60}, {150, 210});
    EXPECT_EQ(match->shots(), 0u);
    advance(31);
    EXPECT_EQ(session->peer(), KSOnlineSession::Peer::Lost);
    EXPECT_TRUE(session->ended());
}

// A line that went silent but never down carries on: what this side said during the silence reaches the other
// side, in order, so that nothing is missing when it speaks again.
TEST_F(OnlineSession, WhatThisSideSaysWhileTheOtherIsSilentGoesDownTheSameLine) {
    auto peer = joined();
    advance(4.5);
    ASSERT_EQ(session->peer(), KSOnlineSession::Peer::Paused);
    session->localOptions("crossbow", "green");
    EXPECT_TRUE(peer->waitFor("options seq=3 player=0 bow=crossbow color=green"));
    peer->send("ping n=1");
    ASSERT_TRUE(until([&] { return session->peer() == KSOnlineSession::Peer::Connected; }));
}

TEST_F(OnlineSession, APeerThatComesBackWithinThirtySecondsResumesTheMatchAndHearsWhatItMissed) {
    auto peer = joined();
    hostShoots();
    ASSERT_TRUE(peer->waitFor("release "));
    peer->link->close("gone");
    peer.reset();
    ASSERT_TRUE(until([&] { return session->peer() == KSOnlineSession::Peer::Paused; }));
    advance(10);
    Peer back(session->listeningPort());
    ASSERT_TRUE(back.connect());
    // It had taken the set-up alone: everything after it comes again, in order (the host's bow and colour, its
    // shot and that shot's digest).
    back.hello(true, 1);
    ASSERT_TRUE(until([&] { return session->peer() == KSOnlineSession::Peer::Connected; }));
    EXPECT_TRUE(back.waitFor("options seq=2 player=0"));
    EXPECT_TRUE(back.waitFor("release seq=3 shot=1"));
    EXPECT_TRUE(back.waitFor("digest "));
    EXPECT_FALSE(KSGameView::currentGame()->isWaitingShown());
}

TEST_F(OnlineSession, AStrangerAtAPausedMatchIsTurnedAwayAndTheMatchWaitsOn) {
    auto peer = joined();
    peer->link->close("gone");
    peer.reset();
    ASSERT_TRUE(until([&] { return session->peer() == KSOnlineSession::Peer::Paused; }));
    Peer stranger(session->listeningPort());
    ASSERT_TRUE(stranger.connect());
    net::Hello h;
    h.version = KESTRIN_VERSION;
    h.role = "guest";
    h.token = "ffffffffffffffffffffffffffffffff";
    h.resume = true;
    stranger.send(h);
    auto leave = stranger.waitFor("leave ");
    ASSERT_TRUE(leave);
    EXPECT_NE(leave->find("reason=refused"), std::string::npos);
    EXPECT_EQ(session->peer(), KSOnlineSession::Peer::Paused);
    EXPECT_FALSE(session->ended());
}

}  // namespace
