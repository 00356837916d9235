// The game's messages on the wire: each type written as docs/PROTOCOL.md shows it and read back as the same
// message, floats bit for bit; the spellings another client may use read as the game's own; and every kind of
// frame the other side must not send refused, with a reason that names the fault and is safe to show.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "net/Message.h"

namespace {

using net::decode;
using net::encode;
using net::Message;

const std::string kToken = "0123456789abcdef0123456789abcdef";

Message decoded(const std::string& frame) {
    std::string why;
    const std::optional<Message> message = decode(frame, why);
    EXPECT_TRUE(message.has_value()) << frame << ": " << why;
    return message.value_or(net::Ping{});
}

std::string refusal(const std::string& frame) {
    std::string why;
    const std::optional<Message> message = decode(frame, why);
    EXPECT_FALSE(message.has_value()) << frame << " was read";
    EXPECT_FALSE(why.empty()) << frame;
    return why;
}

TEST(Message, EveryTypeIsWrittenAsTheProtocolShowsAndReadBack) {
    const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    const struct {
        Message message;
        std::string frame;
    } cases[] = {
        {net::Hello{1, "1.0.0", "host", kToken, false, 0},
         "hello proto=1 version=1.0.0 role=host token=" + kToken + " resume=0 received=0"},
        {net::Hello{1, std::string(32, 'V'), "guest", kToken, true, most},
         "hello proto=1 version=" + std::string(32, 'V') + " role=guest token=" + kToken +
             " resume=1 received=4294967295"},
        {net::Hello{2, "2.0.0-rc.1+b7", "guest", kToken, false, 12},
         "hello proto=2 version=2.0.0-rc.1+b7 role=guest token=" + kToken + " resume=0 received=12"},
        {net::Setup{1, 18446744073709551615ull, "two", 0}, "setup seq=1 seed=18446744073709551615 mode=two first=0"},
        {net::Setup{most, 0, "two", 1}, "setup seq=4294967295 seed=0 mode=two first=1"},
        {net::Aim{1, 212.5f, -1.25f}, "aim player=1 power=212.5 angle=-1.25"},
        {net::Release{7, 3, 0, 212.5f, 3.9269908f}, "release seq=7 shot=3 player=0 power=212.5 angle=3.9269907"},
        {net::OptionsChange{2, 1, "crossbow", "green"}, "options seq=2 player=1 bow=crossbow color=green"},
        {net::OptionsChange{3, 0, "bow", "brown"}, "options seq=3 player=0 bow=bow color=brown"},
        {net::Digest{5, 2, 0x00ab00000000ff01ull}, "digest seq=5 shot=2 value=00ab00000000ff01"},
        {net::Digest{6, 3, ~0ull}, "digest seq=6 shot=3 value=ffffffffffffffff"},
        {net::Leave{9, "out-of-step"}, "leave seq=9 reason=out-of-step"},
        {net::Ping{0}, "ping n=0"},
        {net::Pong{most}, "pong n=4294967295"},
    };
    for (const auto& c : cases) {
        const std::string frame = encode(c.message);
        EXPECT_EQ(frame, c.frame);
        EXPECT_LE(frame.size(), net::kMaxMessageBytes);
        EXPECT_EQ(decoded(frame), c.message) << frame;
        EXPECT_EQ(net::typeName(c.message), frame.substr(0, frame.find(' ')));
    }
}

// The shot both sides play must be the same to the last bit, or the matches drift apart.
TEST(Message, FloatsComeBackBitForBit) {
    std::vector<float> powers = {0.0f, -0.0f, 300.0f, std::nextafter(300.0f, 0.0f),
                                 std::numeric_limits<float>::denorm_min(), FLT_MIN, std::nextafter(FLT_MIN, 0.0f),
                                 0.1f, 1.0f / 3.0f, 123.456789f, 1e-30f};
    std::vector<float> angles = {-8.0f, 8.0f, std::nextafter(8.0f, 0.0f), std::nextafter(-8.0f, 0.0f), -0.0f,
                                 -std::numeric_limits<float>::denorm_min(), 3.14159265f, -1e-20f};
    std::mt19937 random(20270103);
    std::uniform_real_distribution<float> power(0.0f, 300.0f), angle(-8.0f, 8.0f);
    for (int i = 0; i < 20000; ++i) {
        powers.push_back(power(random));
        angles.push_back(angle(random));
    }
    for (std::size_t i = 0; i < powers.size(); ++i) {
        const net::Release release{1, 1, 0, powers[i], angles[i % angles.size()]};
        const std::string frame = encode(release);
        const Message message = decoded(frame);
        const auto* back = std::get_if<net::Release>(&message);
        ASSERT_NE(back, nullptr) << frame;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back->power), std::bit_cast<std::uint32_t>(release.power)) << frame;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back->angle), std::bit_cast<std::uint32_t>(release.angle)) << frame;
    }
}

// Another client (the browser's, one day someone else's) writes numbers its own way and the fields in the order
// of its choosing; they read as the game's own.
TEST(Message, OtherClientsSpellingsRead) {
    const struct {
        std::string frame;
        Message message;
    } cases[] = {
        {"aim angle=0.5 power=100 player=0", net::Aim{0, 100.0f, 0.5f}},
        {"aim player=0 power=1E2 angle=-5e-1", net::Aim{0, 100.0f, -0.5f}},
        {"aim player=0 power=2.5e+2 angle=0.000", net::Aim{0, 250.0f, 0.0f}},
        // A double's seventeen digits read as the nearest float.
        {"aim player=1 power=0.30000000000000004 angle=3.9269908169872414", net::Aim{1, 0.3f, 3.9269908f}},
        {"aim player=1 power=300.000000000000000001 angle=-7", net::Aim{1, 300.0f, -7.0f}},
        // A drag up and to the left of where it began reverses to just past one turn.
        {"release seq=3 shot=2 player=0 power=120 angle=7.0685835", net::Release{3, 2, 0, 120.0f, 7.0685835f}},
        // A release carries the power the figure keeps: a crossbow's 412.5, a full drag's 450.
        {"release seq=4 shot=3 player=1 power=412.5 angle=5.5", net::Release{4, 3, 1, 412.5f, 5.5f}},
        {"release seq=5 shot=4 player=0 power=450 angle=5.5", net::Release{5, 4, 0, 450.0f, 5.5f}},
        // Past the smallest float a number is the nearest: zero.
        {"aim player=0 power=1e-50 angle=-0.0000000000000000000000000000000000000000000000000001",
         net::Aim{0, 0.0f, -0.0f}},
        {"aim player=0 power=0e99999999999 angle=1e-99999999999", net::Aim{0, 0.0f, 0.0f}},
        {"ping n=4294967295", net::Ping{4294967295u}},
        {"leave reason=left seq=1", net::Leave{1, "left"}},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.frame), c.message) << c.frame;
    // And -0 keeps its sign, which an angle's mirror may depend on.
    const auto aim = std::get<net::Aim>(decoded("aim player=0 power=-0 angle=-1e-60"));
    EXPECT_TRUE(std::signbit(aim.power));
    EXPECT_TRUE(std::signbit(aim.angle));
}

TEST(Message, EachKindOfFaultIsRefusedWithItsReason) {
    const std::string hello = "hello proto=1 version=1.0.0 role=host token=" + kToken + " resume=0 received=0";
    const auto helloWith = [&](const std::string& key, const std::string& value) {
        std::string frame = hello;
        const std::size_t at = frame.find(" " + key + "=") + key.size() + 2;
        const std::size_t end = frame.find(' ', at);
        return frame.replace(at, (end == std::string::npos ? frame.size() : end) - at, value);
    };
    const struct {
        std::string frame;
        std::string why;
    } cases[] = {
        // The frame.
        {"", "empty frame"},
        {" ping n=1", "stray space in the frame"},
        {"ping n=1 ", "stray space in the frame"},
        {"ping  n=1", "stray space in the frame"},
        {"ping\tn=1", "unknown type 'ping\\x09n=1'"},
        {"shoot n=1", "unknown type 'shoot'"},
        {"PING n=1", "unknown type 'PING'"},
        {"relay paired", "unknown type 'relay'"},
        {"ping n", "field 'n' has no '='"},
        {"ping n=1 m=2", "unknown key 'm' in ping"},
        {"ping =1", "unknown key '' in ping"},
        {"ping n=1 n=1", "key 'n' twice in ping"},
        {"ping", "ping without n"},
        {"release seq=1 shot=1 player=0 power=1", "release without angle"},
        // Whole numbers.
        {"ping n=", "n '' is not a whole number from 0 to 4294967295"},
        {"ping n=01", "n '01' is not a whole number from 0 to 4294967295"},
        {"ping n=+1", "n '+1' is not a whole number from 0 to 4294967295"},
        {"ping n=-1", "n '-1' is not a whole number from 0 to 4294967295"},
        {"ping n=1.0", "n '1.0' is not a whole number from 0 to 4294967295"},
        {"pong n=4294967296", "n '4294967296' is not a whole number from 0 to 4294967295"},
        {"pong n=99999999999999999999999", "n '99999999999999999999999' is not a whole number"},
        {"setup seq=1 seed=18446744073709551616 mode=two first=0", "seed '18446744073709551616' is not a whole"},
        {helloWith("proto", "2147483648"), "proto '2147483648' is not a whole number from 0 to 2147483647"},
        {helloWith("received", "=1"), "received '=1' is not a whole number"},
        // Numbers.
        {"aim player=0 power=nan angle=0", "power 'nan' is not a number from 0 to 300"},
        {"aim player=0 power=inf angle=0", "power 'inf' is not a number from 0 to 300"},
        {"aim player=0 power=1e39 angle=0", "power '1e39' is not a number from 0 to 300"},
        {"aim player=0 power=0x1p3 angle=0", "power '0x1p3' is not a number"},
        {"aim player=0 power=+1 angle=0", "power '+1' is not a number"},
        {"aim player=0 power=1. angle=0", "power '1.' is not a number"},
        {"aim player=0 power=.5 angle=0", "power '.5' is not a number"},
        {"aim player=0 power=1e angle=0", "power '1e' is not a number"},
        {"aim player=0 power=1e+ angle=0", "power '1e+' is not a number"},
        {"aim player=0 power=1,5 angle=0", "power '1,5' is not a number"},
        {"aim player=0 power= angle=0", "power '' is not a number"},
        {"aim player=0 power=300.00004 angle=0", "power '300.00004' is not a number from 0 to 300"},
        {"release seq=1 shot=1 player=0 power=450.00004 angle=0", "power '450.00004' is not a number from 0 to 450"},
        {"aim player=0 power=-1e-40 angle=0", "power '-1e-40' is not a number from 0 to 300"},
        {"aim player=0 power=1 angle=-8.0000006", "angle '-8.0000006' is not a number from -8 to 8"},
        {"release seq=1 shot=1 player=0 power=1 angle=1e99999999999999", "angle '1e99999999999999' is not a number"},
        // Ids and flags.
        {"aim player=2 power=1 angle=0", "player '2' is not 0 or 1"},
        {"aim player=00 power=1 angle=0", "player '00' is not 0 or 1"},
        {"setup seq=1 seed=1 mode=two first=-0", "first '-0' is not 0 or 1"},
        {helloWith("resume", "true"), "resume 'true' is not 0 or 1"},
        // Words and texts.
        {"setup seq=1 seed=1 mode=three first=0", "mode 'three' is not two"},
        {helloWith("role", "king"), "role 'king' is not host or guest"},
        {"options seq=1 player=0 bow=longbow color=red", "bow 'longbow' is not bow or crossbow"},
        {"options seq=1 player=0 bow=bow color=Red", "color 'Red' is not red, blue, black, brown or green"},
        {helloWith("version", std::string(33, '1')), "version '111111111111111111111111111111111' is not a version"},
        {helloWith("version", "1.0/2"), "version '1.0/2' is not a version of 1 to 32"},
        {helloWith("version", ""), "version '' is not a version"},
        {helloWith("token", std::string(31, 'a')), "is not 32 lowercase hex digits"},
        {helloWith("token", "0123456789ABCDEF0123456789abcdef"), "is not 32 lowercase hex digits"},
        {helloWith("token", kToken + "0"), "is not 32 lowercase hex digits"},
        {"digest seq=1 shot=1 value=0123456789abcde", "value '0123456789abcde' is not 16 lowercase hex digits"},
        {"digest seq=1 shot=1 value=0123456789ABCDEF", "value '0123456789ABCDEF' is not 16 lowercase hex digits"},
        {"digest seq=1 shot=1 value=0x23456789abcdef", "value '0x23456789abcdef' is not 16 lowercase hex digits"},
        {"leave seq=1 reason=Left", "reason 'Left' is not a word"},
        {"leave seq=1 reason=", "reason '' is not a word"},
        {"leave seq=1 reason=" + std::string(33, 'a'), "is not a word of 1 to 32 lowercase letters and '-'"},
        {"leave seq=1 reason=a=b", "reason 'a=b' is not a word"},
        // Quotes and backslashes inside are escaped, so that the reason's own quotes show where the input ends.
        {"leave seq=1 reason=it's\\'", "reason 'it\\x27s\\x5c\\x27' is not a word"},
    };
    for (const auto& c : cases) {
        const std::string why = refusal(c.frame);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.frame << "\n  was refused as: " << why;
    }
    // The largest whole numbers and the longest texts of each kind still read.
    EXPECT_EQ(std::get<net::Hello>(decoded(helloWith("proto", "2147483647"))).protocol, 2147483647);
    EXPECT_EQ(std::get<net::Leave>(decoded("leave seq=1 reason=" + std::string(32, '-'))).reason, std::string(32, '-'));
}

// The size is the first thing looked at: a frame of 513 bytes is refused for its size, whatever it holds, while
// one of 512 is read (and here refused for what it holds).
TEST(Message, TheSizeIsCheckedFirst) {
    const std::string at512 = "ping n=" + std::string(net::kMaxMessageBytes - 7, '1');
    ASSERT_EQ(at512.size(), 512u);
    EXPECT_EQ(refusal(at512).substr(0, 7), "n '1111");
    EXPECT_EQ(refusal(at512 + "1"), "frame of 513 bytes is larger than 512");
    EXPECT_EQ(refusal(std::string(100000, ' ')), "frame of 100000 bytes is larger than 512");
}

// A refusal goes to the log and may go to the screen: it quotes little of what came in, and nothing of it raw.
TEST(Message, AReasonQuotesLittleAndNothingRaw) {
    const std::vector<std::string> hostile = {
        "\x1b[2J\x1b[31mYOU LOSE\x07" + std::string(400, 'A'),
        "ping n=" + std::string(400, '\n'),
        "aim player=0 power=" + std::string(300, '9') + " angle=0",
        "hello proto=1 version=" + std::string(200, '\xff') + " role=host token=" + kToken + " resume=0 received=0",
        std::string("ping n=1\0 evil", 14),
        "ping n=1 " + std::string(400, 'k') + "=1",
    };
    for (const std::string& frame : hostile) {
        const std::string why = refusal(frame);
        EXPECT_LE(why.size(), 120u) << why;
        for (unsigned char c : why) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << why;
        }
    }
}

}  // namespace
