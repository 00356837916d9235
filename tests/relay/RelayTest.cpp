// The relay in this process, against clients of the test's own on the loopback: how it pairs two games and
// forwards between them, each of its refusals, its counts, its timers, what hostile clients cannot do to the
// others, and its drain.

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "tests/relay/RelayClient.h"
#include "tests/relay/RunningRelay.h"
#include "tests/relay/TestCertificate.h"
#include "tests/support/ScratchFolder.h"

namespace {

using relaytest::Client;
using relaytest::RawConnection;
using relaytest::RunningRelay;

// Starts from the default configuration, so a case states just the limits it depends on. The
// callback sees the limits alone; drain time, threads, port and certificate are set by the test on
// the returned copy.
relay::Config withLimits(const std::function<void(relay::Limits&)>& change) {
    relay::Config config;
    config.drainSeconds = 1;
    change(config.limits);
    return config;
}

// The empty callback leaves the default limits as they are, so the one difference from a default
// configuration is the one-second drain.
relay::Config quickConfig() {
    return withLimits([](relay::Limits&) {});
}

// The code in the relay's first words to a client, or "" when they were not those words.
std::string codeIn(const std::optional<std::string>& words) {
    // A code is six characters from the digits 2 to 9 and the capitals without I, L and O, so 0, 1
    // and their look-alikes cannot occur. regex_match needs the whole frame to fit: a missing
    // character or trailing text gives "".
    static const std::regex room("relay room code=([23456789A-HJKMNP-Z]{6})");
    std::smatch match;
    if (!words || !std::regex_match(*words, match, room)) return {};
    return match[1];
}

// Two clients seated in one new room and told they are paired.
struct Pair {
    // Each client owns its io_context, which runs only inside the client's own calls. What the
    // relay sends to one client therefore waits in that client's socket while the test works with
    // the other, and can be read later in order.
    Client host, guest;
    std::string code;

    // The host must read its code before the guest can ask for the room. Every frame of the
    // pairing is consumed here, so after true the next read on either side gives what the test
    // itself caused. After false, frames may be left unread.
    bool open(const RunningRelay& relay) {
        if (!host.open(relay.port(), "/room/new")) return false;
        code = codeIn(host.read());
        if (code.empty() || !guest.open(relay.port(), "/room/" + code)) return false;
        return codeIn(guest.read()) == code && guest.read() == "relay paired" && host.read() == "relay paired";
    }
};

TEST(Relay, PairsTwoClientsByCodeAndForwardsEachOnesFramesToTheOtherInOrderUnread) {
    RunningRelay relay(quickConfig());
    ASSERT_TRUE(relay.running()) << relay.error();
    Client host, guest;
    ASSERT_TRUE(host.open(relay.port(), "/room/new")) << host.error();
    const std::string code = codeIn(host.read());
    ASSERT_FALSE(code.empty());
    // The code as a player types it: lower case, with a dash.
    std::string typed = code.substr(0, 3) + "-" + code.substr(3);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char first. A code such as ABC234 is typed as abc-234 here.
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(guest.open(relay.port(), "/room/" + typed)) << guest.error();
    EXPECT_EQ(guest.read(), "relay room code=" + code);
    EXPECT_EQ(guest.read(), "relay paired");
    EXPECT_EQ(host.read(), "relay paired");

    // "r" and "relax" begin like the relay's own word without being it, so they must pass; "relay"
    // alone is refused in the frame cases further down. The JSON-like text and the 4096 letters
    // show that content is forwarded as it came.
    const std::vector<std::string> shots = {"shot 41.5 0.82 secret-aim", "shot 12 0.3", "{\"odd\": \"json\"}",
                                            std::string(4096, 'x'), "r", "relax"};
    // All six frames are sent before the guest reads the first one, so the order is tested on
    // frames that had the chance to pile up.
    for (const auto& shot : shots) ASSERT_TRUE(host.send(shot)) << host.error();
    for (const auto& shot : shots) EXPECT_EQ(guest.read(), shot);
    ASSERT_TRUE(guest.send("digest 7f3a"));
    EXPECT_EQ(host.read(), "digest 7f3a");

    const auto status = relay.status();
    EXPECT_EQ(status.rooms, 1u);
    EXPECT_EQ(status.clients, 2u);
    EXPECT_EQ(status.roomsOpened, 1u);
    EXPECT_EQ(status.refusals, 0u);
    std::size_t sent = 0;
    for (const auto& shot : shots) sent += shot.size();
    // The 11 is the length of "digest 7f3a", the guest's one frame. The sum is exact, so neither
    // the opening requests nor the relay's own words count as bytes in.
    EXPECT_EQ(status.bytesIn, sent + 11);
    EXPECT_TRUE(relay.logged("room " + code + " opened by 127.0.0.1")) << relay.logText();
    EXPECT_TRUE(relay.logged("room " + code + " paired")) << relay.logText();
    EXPECT_EQ(relay.logText().find("secret-aim"), std::string::npos) << "no message is ever logged";
}

// A seat whose connection ended stays open: the other side hears the player went, frames meanwhile are dropped,
// and a new connection to the code takes the seat and pairs again.
TEST(Relay, ASeatLeftIsToldToTheOtherAndCanBeTakenAgain) {
    RunningRelay relay(quickConfig());
    ASSERT_TRUE(relay.running()) << relay.error();
    Pair pair;
    ASSERT_TRUE(pair.open(relay));
    pair.guest.close();
    EXPECT_EQ(pair.host.read(), "relay peer-gone");
    // The count is polled, since the host hearing of the departure does not prove that the status
    // has changed by then.
    EXPECT_TRUE(RunningRelay::waitFor([&] { return relay.status().clients == 1; }));
    EXPECT_TRUE(relay.logged("room " + pair.code + ": a seat left (127.0.0.1)")) << relay.logText();

    // The sender gets no answer for a dropped frame, so the growth of bytesIn is the sign that the
    // relay has taken it. Without this wait the frame could still be on its way when the new guest
    // sits down, and the guest might then receive it.
    const auto before = relay.status().bytesIn;
    ASSERT_TRUE(pair.host.send("lost while alone"));
    ASSERT_TRUE(RunningRelay::waitFor([&] { return relay.status().bytesIn > before; }));

    Client back;
    ASSERT_TRUE(back.open(relay.port(), "/room/" + pair.code)) << back.error();
    EXPECT_EQ(back.read(), "relay room code=" + pair.code);
    EXPECT_EQ(back.read(), "relay paired");
    EXPECT_EQ(pair.host.read(), "relay paired");
    ASSERT_TRUE(pair.host.send("replayed"));
    EXPECT_EQ(back.read(), "replayed") << "the frame sent while the seat was empty was dropped";
    ASSERT_TRUE(back.send("welcome back"));
    EXPECT_EQ(pair.host.read(), "welcome back");
    EXPECT_EQ(relay.status().rooms, 1u);
}

// On several threads a room's two clients are most often served by different ones: every frame still reaches the
// other seat, in order, and what the relay says of a seat reaches the other one in its place among the frames.
TEST(Relay, OnSeveralThreadsEveryRoomForwardsInOrderBetweenClientsOnDifferentThreads) {
    relay::Config config = withLimits([](relay::Limits& l) {
        l.connectionsPerAddress = 64;
        l.framesPerSecond = 1000;
    });
    config.threads = 3;
    RunningRelay relay(config);
    ASSERT_TRUE(relay.running()) << relay.error();
    // Seven rooms on three threads: connections are given out in turn, so some rooms share a thread and most
    // do not.
    std::vector<std::unique_ptr<Pair>> pairs;
    // A Pair holds io_contexts, which can be neither copied nor moved, so the vector keeps
    // pointers and may grow without touching the clients.
    for (int i = 0; i < 7; ++i) {
        pairs.push_back(std::make_unique<Pair>());
        ASSERT_TRUE(pairs.back()->open(relay)) << i;
    }
    constexpr int kFrames = 40;
    // The rooms take turns within each round, so frames of all seven are under way together: 7
    // rooms × 2 seats × 40 frames = 560, all sent before the first is read.
    for (int n = 0; n < kFrames; ++n) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            ASSERT_TRUE(pairs[i]->host.send("h" + std::to_string(i) + " " + std::to_string(n)));
            ASSERT_TRUE(pairs[i]->guest.send("g" + std::to_string(i) + " " + std::to_string(n)));
        }
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (int n = 0; n < kFrames; ++n) {
            // Sender, room and number are all in the text, so a frame that is lost, doubled, out
            // of order or from another room fails at the exact place.
            EXPECT_EQ(pairs[i]->guest.read(), "h" + std::to_string(i) + " " + std::to_string(n));
            EXPECT_EQ(pairs[i]->host.read(), "g" + std::to_string(i) + " " + std::to_string(n));
        }
    }
    // The frame and the close follow each other at once. The guest must still get the frame first
    // and the news of the departure second, even if another thread serves it.
    ASSERT_TRUE(pairs[0]->host.send("last words"));
    pairs[0]->host.close();
    EXPECT_EQ(pairs[0]->guest.read(), "last words");
    EXPECT_EQ(pairs[0]->guest.read(), "relay peer-gone");
    // Fourteen clients less the one that closed. Its room still counts, because the guest is
    // seated in it.
    EXPECT_TRUE(RunningRelay::waitFor([&] { return relay.status().clients == 13; }));
    EXPECT_EQ(relay.status().rooms, 7u);
    // The drain reaches every thread's clients, and the relay stops once they are gone.
    relay.server().drain();
    // Room 0 is left out because its host has gone; its remaining guest is read to the close
    // further down. Each client has to keep reading, since the answer to the relay's close is sent
    // from within a read, and the relay is to stop once its clients are gone.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        for (Client* client : {&pairs[i]->host, &pairs[i]->guest}) {
            EXPECT_EQ(client->read(), "relay closing reason=draining");
            EXPECT_TRUE(client->readToClose());
        }
    }
    pairs[0]->guest.readToClose();
    EXPECT_TRUE(relay.stop(4));
    EXPECT_TRUE(relay.logged("drained")) << relay.logText();
}

TEST(Relay, ARoomBothOfWhoseSeatsEmptiedIsClosed) {
    RunningRelay relay(quickConfig());
    ASSERT_TRUE(relay.running()) << relay.error();
    std::string code;
    {
        // The inner scope destroys both clients, so no connection of theirs is left when the
        // counts are polled.
        Pair pair;
        ASSERT_TRUE(pair.open(relay));
        code = pair.code;
        pair.guest.close();
        pair.host.close();
    }
    EXPECT_TRUE(RunningRelay::waitFor([&] { return relay.status().rooms == 0 && relay.status().clients == 0; }));
    EXPECT_TRUE(relay.logged("room " + code + " closed (empty)")) << relay.logText();
    Client late;
    // The opening succeeds although the room is gone: the relay accepts the upgrade and gives its
    // refusal as a close, which the read then meets.
    ASSERT_TRUE(late.open(relay.port(), "/room/" + code));
    EXPECT_FALSE(late.read());
    EXPECT_EQ(late.closeReason(), "no-room");
}

// Refusals of an opening: the WebSocket opens, and closes at once with the reason word and its code.
struct OpeningCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and made of
    // letters, digits and underscores.
    const char* name;
    // Applied before the relay starts. The first client already takes one room and one seat, so a
    // limit of 1 is used up when the refused client comes.
    std::function<void(relay::Limits&)> limits;
    std::string path;  // "CODE" in it is the code of a room with one seat taken
    bool roomFull;     // both seats of that room taken first
    std::string reason;
    // In the cases below 1013 goes with the two limits on the relay's total load, 1008 with all
    // other refusals.
    int code;
};

class RelayOpeningRefusal : public ::testing::TestWithParam<OpeningCase> {};

// Each case first seats one client in a new room, then opens one more connection that must be
// refused. The close reason, the refusal count and the log line must all agree, and the seats
// taken before must remain.
TEST_P(RelayOpeningRefusal, ClosesWithItsWordAndCountsIt) {
    const auto& test = GetParam();
    RunningRelay relay(withLimits(test.limits));
    ASSERT_TRUE(relay.running()) << relay.error();
    Client first, second;
    ASSERT_TRUE(first.open(relay.port(), "/room/new"));
    const std::string code = codeIn(first.read());
    ASSERT_FALSE(code.empty());
    if (test.roomFull) {
        // This client never reads; it is there to hold the second seat.
        ASSERT_TRUE(second.open(relay.port(), "/room/" + code));
    }

    std::string path = test.path;
    // The four letters CODE are replaced by the real code, so /room/CODE becomes for example
    // /room/ABC234. Paths without the marker are used unchanged.
    if (const auto at = path.find("CODE"); at != std::string::npos) path.replace(at, 4, code);
    Client refused;
    ASSERT_TRUE(refused.open(relay.port(), path)) << refused.error();
    EXPECT_FALSE(refused.read());
    // read() gives nullopt both for a close and for silence, so this line is what tells a refusal
    // from a relay that did nothing.
    EXPECT_FALSE(refused.timedOut());
    EXPECT_EQ(refused.closeReason(), test.reason);
    EXPECT_EQ(refused.closeCode(), test.code);
    EXPECT_TRUE(RunningRelay::waitFor([&] { return relay.status().refusals == 1; }));
    EXPECT_TRUE(relay.logged("refused 127.0.0.1: " + test.reason)) << relay.logText();
    // The seats from the set-up are one for the room's opener, plus one where the case filled the
    // room.
    EXPECT_EQ(relay.status().clients, test.roomFull ? 2u : 1u) << "the refused client took no seat";
}

// For the cases whose refusal comes from the path or the room alone and needs no lowered limit.
const auto noChange = [](relay::Limits&) {};

// ABCDEF has the form of a code but names no room, while 0O1IL is too short and uses just the
// characters that codes leave out. TooManyClients asks for a room with a free seat, so the client
// limit is the one thing that can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelayOpeningRefusal,
    ::testing::Values(OpeningCase{"UnknownRoom", noChange, "/room/ABCDEF", false, "no-room", 1008},
                      OpeningCase{"NotACode", noChange, "/room/0O1IL", false, "no-room", 1008},
                      OpeningCase{"HostileCode", noChange, "/room/%1b%5b2J", false, "no-room", 1008},
                      OpeningCase{"RoomFull", noChange, "/room/CODE", true, "room-full", 1008},
                      OpeningCase{"OtherPath", noChange, "/lobby", false, "bad-path", 1008},
                      OpeningCase{"Root", noChange, "/", false, "bad-path", 1008},
                      OpeningCase{"TooManyRooms", [](relay::Limits& l) { l.rooms = 1; }, "/room/new", false,
                                  "too-many-rooms", 1013},
                      OpeningCase{"TooManyClients", [](relay::Limits& l) { l.clients = 1; }, "/room/CODE", false,
                                  "too-many-connections", 1013}),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

// Refusals of a frame from a seated client: the sender is closed with the word, the other side hears it went,
// and nothing of the refused frame reaches it.
struct FrameCase {
    const char* name;
    std::function<void(relay::Limits&)> limits;
    // Sent in order by the guest. The test compares what the host receives with the size of the
    // first frame, so all frames of one case must have the same length.
    std::vector<std::string> frames;
    // Applies to every frame of the case. There is no field for the close code, because the test
    // expects 1008 throughout.
    bool binary;
    std::string reason;
};

class RelayFrameRefusal : public ::testing::TestWithParam<FrameCase> {};

// The guest sends the case's frames and is read to its close, then the host is read until it hears
// of the departure. Both ends are checked because the host may rightly receive frames accepted
// before the refusal, but nothing of the refused one.
TEST_P(RelayFrameRefusal, ClosesTheSenderWithItsWordAndTellsTheOther) {
    const auto& test = GetParam();
    RunningRelay relay(withLimits(test.limits));
    ASSERT_TRUE(relay.running()) << relay.error();
    Pair pair;
    ASSERT_TRUE(pair.open(relay));
    for (const auto& frame : test.frames) {
        if (!pair.guest.send(frame, test.binary)) break;  // the relay may have closed it already
    }
    // Pair::open has consumed the pairing frames, so anything collected here was said by the relay
    // after the case's frames, and there should be nothing.
    std::vector<std::string> heard;
    while (auto frame = pair.guest.read()) heard.push_back(*frame);
    EXPECT_FALSE(pair.guest.timedOut());
    EXPECT_EQ(pair.guest.closeReason(), test.reason);
    EXPECT_EQ(pair.guest.closeCode(), 1008);
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(heard.empty()) << "the relay said nothing before closing: " << heard.front();
    std::optional<std::string> words;
    // Ends at the departure message or, with words empty, when the connection closes or stays
    // silent; the check after the loop tells these apart. In TooFast some "aim 1" frames may come
    // first, each five characters long and not beginning with "relay".
    while ((words = pair.host.read()) && *words != "relay peer-gone") {
        EXPECT_NE(words->rfind("relay", 0), 0u) << *words;
        EXPECT_EQ(words->size(), test.frames.front().size()) << "only the frames the relay took came through";
    }
    EXPECT_EQ(words, "relay peer-gone");
    EXPECT_EQ(relay.status().refusals, 1u);
    EXPECT_TRUE(relay.logged("refused 127.0.0.1: " + test.reason)) << relay.logText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelayFrameRefusal,
    ::testing::Values(
        FrameCase{"RelaysWords", noChange, {"relay paired"}, false, "bad-frame"},
        FrameCase{"RelaysWordsAlone", noChange, {"relay"}, false, "bad-frame"},
        FrameCase{"Binary", noChange, {std::string("\x01\x02\x03", 3)}, true, "bad-frame"},
        FrameCase{"OneByteTooLarge", [](relay::Limits& l) { l.frameBytes = 64; }, {std::string(65, 'a')}, false,
                  "frame-too-large"},
        FrameCase{"FarTooLarge", noChange, {std::string(70000, 'a')}, false, "frame-too-large"},
        // Five a second with a burst of five more: thirty at once are far too many, however slowly they go out.
        FrameCase{"TooFast", [](relay::Limits& l) { l.framesPerSecond = 5; }, std::vector<std::string>(30, "aim 1"),
                  false, "too-fast"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// The accepted side of the limits refused above: 64 bytes pass where 65 do not, and at 5 frames a
// second a burst of 5 + 5 = 10 goes through at once. Each frame is filled with its own letter, a
// to j, so a swap would show.
TEST(Relay, TakesAFrameOfExactlyTheLargestSizeAndABurstOfTwiceTheRate) {
    RunningRelay relay(withLimits([](relay::Limits& l) {
        l.frameBytes = 64;
        l.framesPerSecond = 5;
    }));
    ASSERT_TRUE(relay.running()) << relay.error();
    Pair pair;
    ASSERT_TRUE(pair.open(relay));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(pair.guest.send(std::string(64, static_cast<char>('a' + i))));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pair.host.read(), std::string(64, static_cast<char>('a' + i)));
    EXPECT_EQ(relay.status().refusals, 0u);
}

// Connections from one address are counted from the moment they are accepted, before any handshake; another
// address of the loopback has its own count.
TEST(Relay, RefusesConnectionsPastTheLimitOfOneAddressBeforeTheirHandshake) {
    RunningRelay relay(withLimits([](relay::Limits& l) { l.connectionsPerAddress = 2; }));
    ASSERT_TRUE(relay.running()) << relay.error();
    RawConnection idle;
    ASSERT_TRUE(idle.open(relay.port()));
    Client seated;
    ASSERT_TRUE(seated.open(relay.port(), "/room/new"));
    const std::string code = codeIn(seated.read());

    Client third;
    // Unlike the refusals by path or room, this one comes before the upgrade: open() itself fails,
    // and the reason is an HTTP status instead of a close code.
    EXPECT_FALSE(third.open(relay.port(), "/room/" + code));
    EXPECT_EQ(third.refusedStatus(), 429);
    EXPECT_EQ(relay.status().refusals, 1u);
    EXPECT_TRUE(relay.logged("refused 127.0.0.1: too-many-connections")) << relay.logText();

    Client elsewhere;
    ASSERT_TRUE(elsewhere.open(relay.port(), "/room/" + code, 10, "127.0.0.2")) << elsewhere.error();
    EXPECT_EQ(codeIn(elsewhere.read()), code);
    EXPECT_EQ(elsewhere.read(), "relay paired");

    seated.close();
    // The one left is the client from 127.0.0.2. The raw connection is still open but holds no
    // seat, so it is not in this count.
    EXPECT_TRUE(RunningRelay::waitFor([&] { return relay.status().clients == 1; }));
    Client again;
    // The status has no count of connections, so the test tries the opening itself until the
    // address has room again.
    EXPECT_TRUE(RunningRelay::waitFor([&] { return again.open(relay.port(), "/room/" + code); }, 10))
        << "the seat's connection no longer counts once it ended";
}

TEST(Relay, StatusAnswersTheCountsAsJsonAndAnythingElseIsNotFound) {
    RunningRelay relay(quickConfig());
    ASSERT_TRUE(relay.running()) << relay.error();
    Pair pair;
    ASSERT_TRUE(pair.open(relay));
    ASSERT_TRUE(pair.host.send("shot 1"));
    ASSERT_EQ(pair.guest.read(), "shot 1");
    Client refused;
    // A well-formed code for a room that does not exist: it adds one refusal but opens no room and
    // takes no seat, which the expected body shows.
    ASSERT_TRUE(refused.open(relay.port(), "/room/ZZZZZZ"));
    EXPECT_FALSE(refused.read());

    const auto answer = relaytest::httpRequest(relay.port(), "/status");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->contentType, "application/json");
    EXPECT_EQ(answer->connection, "close");
    // Taken after the HTTP answer and compared with it, so asking for the status must not change
    // the counts. The 6 bytes in are "shot 1" alone.
    const auto s = relay.status();
    EXPECT_EQ(answer->body, "{\"rooms\":1,\"clients\":2,\"bytesIn\":" + std::to_string(s.bytesIn) +
                                ",\"bytesOut\":" + std::to_string(s.bytesOut) +
                                ",\"refusals\":1,\"roomsOpened\":1}\n");
    EXPECT_EQ(s.bytesIn, 6u);
    EXPECT_GT(s.bytesOut, 6u) << "the relay's own words count too";

    // The answers depend on the exact path and the method: /room/new without an upgrade, a POST to
    // /status and a trailing slash are each 404.
    for (const auto& [target, method] : std::vector<std::pair<std::string, relaytest::http::verb>>{
             {"/", relaytest::http::verb::get},
             {"/room/new", relaytest::http::verb::get},
             {"/status", relaytest::http::verb::post},
             {"/status/", relaytest::http::verb::get}}) {
        const auto other = relaytest::httpRequest(relay.port(), target, method);
        ASSERT_TRUE(other) << target;
        EXPECT_EQ(other->status, 404) << target;
    }
}

// The room's timers, with limits made tiny so the test is quick; every wait is on what the clients hear.
TEST(Relay, ARoomWhereNothingPassedForTheIdleTimeIsClosedAndBothAreTold) {
    RunningRelay relay(withLimits([](relay::Limits& l) { l.idleRoomSeconds = 0.2; }));
    ASSERT_TRUE(relay.running()) << relay.error();
    Pair pair;
    ASSERT_TRUE(pair.open(relay));
    // The clients are read one after the other although both are closed at about the same time;
    // the second one's frames wait in its socket. The word comes as a frame first, then as the
    // close reason.
    for (Client* client : {&pair.host, &pair.guest}) {
        EXPECT_EQ(client->read(), "relay closing reason=idle");
        EXPECT_FALSE(client->read());
        EXPECT_EQ(client->closeReason(), "idle");
    }
    EXPECT_TRUE(relay.logged("room " + pair.code + " closed (idle)")) << relay.logText();
    EXPECT_TRUE(RunningRelay::waitFor([&] { return relay.status().rooms == 0 && relay.status().clients == 0; }));
}

TEST(Relay, ARoomKeptBusyOutlivesItsIdleTime) {
    // The idle time is ten times the pause between frames, which leaves room for a slow machine
    // before the room could wrongly count as idle.
    RunningRelay relay(withLimits([](relay::Limits& l) { l.idleRoomSeconds = 1; }));
    ASSERT_TRUE(relay.running()) << relay.error();
    Pair pair;
    ASSERT_TRUE(pair.open(relay));
    // A frame every tenth of a second for two and a half idle times: the room's timer fires between them and
    // must find the frames recent.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    int sent = 0;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(pair.host.send("aim " + std::to_string(sent)));
        // Waiting for each frame at the other end proves that it passed through the room, and the
        // running number shows that it is this one.
        ASSERT_EQ(pair.guest.read(), "aim " + std::to_string(sent));
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(relay.logged("closed (idle)")) << relay.logText();
    EXPECT_EQ(relay.status().rooms, 1u);
}

TEST(Relay, ARoomWhoseSecondPlayerNeverCameIsClosed) {
    // This limit is separate from idleRoomSeconds, which keeps its default here, yet the client
    // hears the same reason word, "idle".
    RunningRelay relay(withLimits([](relay::Limits& l) { l.lonelySeconds = 0.2; }));
    ASSERT_TRUE(relay.running()) << relay.error();
    Client alone;
    ASSERT_TRUE(alone.open(relay.port(), "/room/new"));
    EXPECT_FALSE(codeIn(alone.read()).empty());
    EXPECT_EQ(alone.read(), "relay closing reason=idle");
    EXPECT_FALSE(alone.read());
    EXPECT_EQ(alone.closeReason(), "idle");
    EXPECT_TRUE(RunningRelay::waitFor([&] { return relay.status().rooms == 0; }));
}

// Hostile clients each in their own way, while two players use the relay: the players' room goes on, and the
// relay ends every hostile connection by itself.
TEST(Relay, HostileClientsDoNotStopTheRelayServingAnotherRoom) {
    // The short handshake time lets the unfinished openings end quickly. Players, raw connections
    // and flooder make eight connections from one address, so that limit is raised out of the way.
    RunningRelay relay(withLimits([](relay::Limits& l) {
        l.handshakeSeconds = 0.3;
        l.connectionsPerAddress = 100;
    }));
    ASSERT_TRUE(relay.running()) << relay.error();
    Pair players;
    ASSERT_TRUE(players.open(relay));

    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::vector<std::pair<std::string, std::string>> openers = {
        {"random bytes", noise},
        {"a header without end", "GET /room/new HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(20000, 'a')},
        {"a handshake never finished", "GET /room/new HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
        {"nothing at all", ""},
        {"a body on the upgrade", "GET /room/new HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"},
    };
    // Filled in the order of openers, so index i names the same client in both when the closes are
    // checked.
    std::vector<std::unique_ptr<RawConnection>> hostile;
    for (const auto& [what, bytes] : openers) {
        hostile.push_back(std::make_unique<RawConnection>());
        ASSERT_TRUE(hostile.back()->open(relay.port())) << what;
        hostile.back()->send(bytes);
    }
    // A flood of frames from a seated client of its own room.
    Client flood;
    ASSERT_TRUE(flood.open(relay.port(), "/room/new"));
    ASSERT_FALSE(codeIn(flood.read()).empty());
    // The work is in the condition: the loop stops at the first send that fails, which happens
    // once the relay has closed the connection, or after 500 frames.
    for (int i = 0; i < 500 && flood.send("flood " + std::to_string(i)); ++i) {
    }

    // Each shot must arrive before the next is sent, so a relay held up by the other connections
    // fails here and not merely at the end.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(players.host.send("shot " + std::to_string(i)));
        ASSERT_EQ(players.guest.read(), "shot " + std::to_string(i));
    }
    for (std::size_t i = 0; i < hostile.size(); ++i)
        EXPECT_TRUE(hostile[i]->closedByPeer()) << openers[i].first << " was left open";
    // Reading on to the close makes the close reason available, whether or not the sending loop
    // noticed the end.
    EXPECT_TRUE(flood.readToClose());
    EXPECT_EQ(flood.closeReason(), "too-fast");
    ASSERT_TRUE(players.guest.send("still here"));
    EXPECT_EQ(players.host.read(), "still here");
    EXPECT_TRUE(RunningRelay::waitFor([&] { return relay.status().clients == 2; }))
        << relay.status().clients << "\n" << relay.logText();
}

TEST(Relay, LogLinesQuoteWhatAClientChoseAndHoldNoControlCharacters) {
    RunningRelay relay(quickConfig());
    ASSERT_TRUE(relay.running()) << relay.error();
    Client odd;
    // The path has 305 bytes: a slash, two bytes that are not ASCII, a backslash, a quote and 300
    // letters. The log must escape the odd ones and shorten the rest.
    ASSERT_TRUE(odd.open(relay.port(), "/\xff\xfe\\\"" + std::string(300, 'q'))) << odd.error();
    EXPECT_FALSE(odd.read());
    EXPECT_EQ(odd.closeReason(), "bad-path");
    const auto lines = relay.log();
    // With an empty log the loop below would pass without checking a line.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_LT(line.size(), 200u) << line;
        // The cast keeps bytes above 0x7f from turning negative where char is signed, which would
        // fail the comparison though they are not control characters.
        for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
    }
    // The backslash and the quote appear as \x5c and \x22, so text chosen by a client can neither
    // end the quotes nor imitate an escape.
    EXPECT_TRUE(relay.logged("refused 127.0.0.1: bad-path \"/\\xff\\xfe\\x5c\\x22qqq")) << relay.logText();
}

TEST(Relay, DrainTellsEveryClientDropsHandshakesAndStops) {
    relay::Config config = quickConfig();
    // Longer than the four seconds given to stop() below, so a relay that merely sat out its drain
    // time would fail.
    config.drainSeconds = 5;
    RunningRelay relay(config);
    ASSERT_TRUE(relay.running()) << relay.error();
    Pair pair;
    ASSERT_TRUE(pair.open(relay));
    Client alone;
    ASSERT_TRUE(alone.open(relay.port(), "/room/new"));
    ASSERT_FALSE(codeIn(alone.read()).empty());
    RawConnection halfway;
    ASSERT_TRUE(halfway.open(relay.port()));
    halfway.send("GET /room/new HTTP/1.1\r\n");
    // The half-finished handshake is not among the three, since it has no seat; it must be closed
    // by the drain all the same.
    ASSERT_TRUE(RunningRelay::waitFor([&] { return relay.status().clients == 3; }));

    relay.server().drain();
    for (Client* client : {&pair.host, &pair.guest, &alone}) {
        EXPECT_EQ(client->read(), "relay closing reason=draining");
        EXPECT_FALSE(client->read());
        EXPECT_EQ(client->closeReason(), "draining");
        EXPECT_EQ(client->closeCode(), 1001);
    }
    EXPECT_TRUE(halfway.closedByPeer());
    EXPECT_TRUE(relay.stop(4)) << "the relay stopped as soon as its clients were gone, before its drain time";
    Client late;
    // Nothing listens any more. The two-second limit keeps the test short if the attempt gets no
    // answer.
    EXPECT_FALSE(late.open(relay.port(), "/room/new", 2));
}

// With a certificate and key the relay speaks TLS alone: wss:// for the rooms and https:// for /status, with the
// certificate it was given; a plain client gets nothing but a closed connection, and the relay serves on.
TEST(Relay, WithACertificateServesRoomsOverWssAndStatusOverHttps) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string cert = (scratch.path() / "cert.pem").string(), key = (scratch.path() / "key.pem").string();
    ASSERT_TRUE(relaytest::makeTestCertificate(cert, key));
    relay::Config config = quickConfig();
    config.certFile = cert;
    config.keyFile = key;
    RunningRelay relay(config);
    ASSERT_TRUE(relay.running()) << relay.error();

    // The client trusts exactly the certificate made above and verifies the relay against it.
    // Without verify_peer the handshake would accept any certificate, and the test would not show
    // which one the relay presents.
    boost::asio::ssl::context trust(boost::asio::ssl::context::tls_client);
    trust.load_verify_file(cert);
    trust.set_verify_mode(boost::asio::ssl::verify_peer);
    relaytest::TlsClient host(trust), guest(trust);
    ASSERT_TRUE(host.open(relay.port(), "/room/new")) << host.error();
    const std::string code = codeIn(host.read());
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(guest.open(relay.port(), "/room/" + code)) << guest.error();
    EXPECT_EQ(guest.read(), "relay room code=" + code);
    EXPECT_EQ(guest.read(), "relay paired");
    EXPECT_EQ(host.read(), "relay paired");
    ASSERT_TRUE(guest.send("shot 60 0.9"));
    EXPECT_EQ(host.read(), "shot 60 0.9");

    Client plain;
    // A plain client sends no TLS handshake, so both the WebSocket opening and the HTTP request
    // must end without an answer. The status request that follows shows that the room and its two
    // clients were not disturbed.
    EXPECT_FALSE(plain.open(relay.port(), "/room/" + code));
    EXPECT_FALSE(relaytest::httpRequest(relay.port(), "/status"));

    const auto answer = relaytest::httpRequest(relay.port(), "/status", relaytest::http::verb::get, &trust);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body.find("\"rooms\":1,\"clients\":2"), std::string::npos) << answer->body;
}

TEST(Relay, ACertificateItCannotUseIsNamed) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string cert = (scratch.path() / "cert.pem").string(), key = (scratch.path() / "key.pem").string();
    const std::string otherCert = (scratch.path() / "other.pem").string();
    const std::string otherKey = (scratch.path() / "other-key.pem").string();
    ASSERT_TRUE(relaytest::makeTestCertificate(cert, key));
    ASSERT_TRUE(relaytest::makeTestCertificate(otherCert, otherKey));
    relay::Config config = quickConfig();
    // Port 0 lets the system choose a free port, so a port in use cannot be the cause of the
    // failures below.
    config.port = 0;
    std::string error;
    // First a key stands where the certificate belongs, then a good certificate is paired with the
    // key of another. The second is wrong only in combination, so it is noticed only if the two
    // are compared.
    config.certFile = key;
    config.keyFile = key;
    EXPECT_FALSE(relay::Server::create(config, error));
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
    config.certFile = cert;
    config.keyFile = otherKey;
    EXPECT_FALSE(relay::Server::create(config, error));
    EXPECT_NE(error.find("key"), std::string::npos) << error;
}

// The command line, as a service file or a person writes it.
struct CommandLineCase {
    std::vector<std::string> args;
    bool ok;
    // Looked for only when the line is refused, hence empty in the accepted cases.
    std::string messagePart;
};

TEST(RelayCommandLine, ReadsEachFlagAndRefusesBadValuesWithAMessage) {
    // Several limits are tried on both sides: 65536 bytes pass and 65537 do not, 256 threads pass
    // and 257 do not. "nan" needs its own refusal, because every ordering comparison with it is
    // false and a simple range check could let it through. Both spellings, with a space and with
    // =, are covered.
    const std::vector<CommandLineCase> cases = {
        {{}, true, ""},
        {{"--port", "0"}, true, ""},
        {{"--port=47012", "--listen", "::"}, true, ""},
        {{"--port", "65536"}, false, "--port"},
        {{"--port", "-1"}, false, "--port"},
        {{"--port", "12ab"}, false, "--port"},
        {{"--port"}, false, "needs a value"},
        {{"--listen", "example.org"}, false, "an IP address"},
        {{"--max-frame-bytes", "65537"}, false, "--max-frame-bytes"},
        {{"--max-frame-bytes", "65536"}, true, ""},
        {{"--max-per-address", "0"}, false, "--max-per-address"},
        {{"--max-rooms", "x"}, false, "--max-rooms"},
        {{"--max-frames-per-second", "0"}, false, "--max-frames-per-second"},
        {{"--idle-timeout", "0"}, false, "--idle-timeout"},
        {{"--idle-timeout", "nan"}, false, "--idle-timeout"},
        {{"--idle-timeout", "1e9"}, false, "--idle-timeout"},
        {{"--cert", "/etc/hostname"}, false, "go together"},
        {{"--cert", "/nonexistent/cert.pem", "--key", "/etc/hostname"}, false, "no such file"},
        {{"--cert", "/etc", "--key", "/etc/hostname"}, false, "not a regular file"},
        {{"--threads", "0"}, false, "--threads"},
        {{"--threads", "257"}, false, "--threads"},
        {{"--threads=256"}, true, ""},
        {{"--frobnicate"}, false, "unknown option"},
        {{"--help=yes"}, false, "takes no value"},
    };
    for (const auto& test : cases) {
        std::string message, all;
        for (const auto& arg : test.args) all += arg + " ";
        // Starts as true so that the parser has to clear it itself, for accepted and refused lines
        // alike.
        bool exitNow = true;
        const auto config = relay::parseRelayCommandLine(test.args, message, exitNow);
        EXPECT_EQ(config.has_value(), test.ok) << all << message;
        EXPECT_FALSE(exitNow) << all;
        if (!test.ok) {
            EXPECT_NE(message.find(test.messagePart), std::string::npos) << all << message;
            EXPECT_NE(message.find("usage: kestrin-relay"), std::string::npos) << all;
        }
    }
}

TEST(RelayCommandLine, TheValuesGiveTheConfig) {
    std::string message;
    bool exitNow = false;
    const auto config = relay::parseRelayCommandLine(
        {"--listen", "0.0.0.0", "--port", "4000", "--max-per-address", "3", "--max-rooms", "10000",
         "--max-frame-bytes", "1024", "--max-frames-per-second", "30", "--idle-timeout", "2.5", "--threads", "3"},
        message, exitNow);
    ASSERT_TRUE(config) << message;
    EXPECT_EQ(config->listen, "0.0.0.0");
    EXPECT_EQ(config->port, 4000);
    EXPECT_EQ(config->limits.connectionsPerAddress, 3);
    EXPECT_EQ(config->limits.rooms, 10000);
    // No flag sets the number of clients here, so it has to follow from the rooms: 10000 rooms × 2
    // seats = 20000.
    EXPECT_GE(config->limits.clients, 20000) << "every room can fill both its seats";
    EXPECT_EQ(config->limits.frameBytes, 1024u);
    EXPECT_EQ(config->limits.framesPerSecond, 30);
    EXPECT_DOUBLE_EQ(config->limits.idleRoomSeconds, 2.5);
    EXPECT_EQ(config->threads, 3);
    EXPECT_FALSE(config->certFile);

    const auto defaults = relay::parseRelayCommandLine({}, message, exitNow);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->listen, "127.0.0.1");
    EXPECT_EQ(defaults->port, 47011);
    EXPECT_GE(defaults->threads, 1);
    EXPECT_LE(defaults->threads, 8);

    // Both flags give no config, just as a bad value does; exitNow is what tells the caller that
    // this was a request and not a mistake.
    for (const std::string flag : {"--help", "--version"}) {
        EXPECT_FALSE(relay::parseRelayCommandLine({flag}, message, exitNow));
        EXPECT_TRUE(exitNow) << flag;
        EXPECT_NE(message.find("kestrin-relay"), std::string::npos) << flag;
    }
}

TEST(Relay, CannotBeCreatedOnAnAddressInUseAndSaysWhy) {
    RunningRelay first(quickConfig());
    ASSERT_TRUE(first.running()) << first.error();
    relay::Config config = quickConfig();
    // The port that the first relay really got, so the clash is certain whatever number that is.
    config.port = first.port();
    std::string error;
    EXPECT_FALSE(relay::Server::create(config, error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

}  // namespace
