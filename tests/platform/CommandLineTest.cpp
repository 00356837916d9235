// The command line: options, their values, and the errors that stop the program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

using namespace platform;
using ::testing::HasSubstr;

namespace {

TEST(CommandLine, BadArgumentsExitWithStatusTwoAndNameTheArgument) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // The rows cover unknown options, stray words, missing values, values out of range or of the
    // wrong form, values given to plain switches, and options that exclude or need one another. A
    // later --help does not excuse a bad argument before it, "Hard" shows that levels are matched
    // by case, and "--host=" with nothing after the sign is an error although --host alone is
    // allowed.
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
        {{"--script"}, "--script"},
        {{"--record"}, "--record"},
        {{"--data"}, "--data"},
        {{"--quit-after"}, "--quit-after"},
        {{"--quit-after", "soon"}, "soon"},
        {{"--quit-after", "-1"}, "-1"},
        {{"--quit-after", "inf"}, "inf"},
        {{"--seed"}, "--seed"},
        {{"--seed", "-5"}, "-5"},
        {{"--seed", "12abc"}, "12abc"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "7"}, "7"},
        {{"--scale", "2.5"}, "2.5"},
        {{"--scale"}, "--scale"},
        {{"--headless=yes"}, "--headless"},
        {{"--headless", "--bogus", "--help"}, "--bogus"},
        {{"--quit-after", "86401"}, "86401"},
        {{"--quit-after", "1e300"}, "1e300"},
        {{"--computer"}, "--computer"},
        {{"--computer", "godlike"}, "godlike"},
        {{"--computer", "Hard"}, "Hard"},
        {{"--no-rumble=1"}, "--no-rumble"},
        {{"--reset-settings=yes"}, "--reset-settings"},
        {{"--host", "70000"}, "70000"},
        {{"--host", "x1"}, "x1"},
        {{"--host=", "--mute"}, "--host"},
        {{"--host", "--join", "10.0.0.2"}, "--host and --join"},
        {{"--join"}, "--join"},
        {{"--relay"}, "--relay"},
        {{"--room", "K7QX2M"}, "--room needs --relay"},
        {{"--join", "10.0.0.2", "--relay", "ws://r", "--room", "K7QX2M"}, "--join"},
        {{"--host", "--relay", "ws://r", "--room", "K7QX2M"}, "--host opens a new room"},
    };
    for (const Case& c : cases) {
        ParsedCommandLine parsed = parseCommandLine(c.args);
        // Labels a failure with the first two arguments, enough to find the row.
        std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(parsed.exitStatus, 2) << shown;
        EXPECT_THAT(parsed.output, HasSubstr(c.named)) << shown;
    }
}

// A bad argument is shown short and with its control bytes escaped: a huge argument gives a short line and an
// escape sequence in one never reaches the terminal.
TEST(CommandLine, AnErrorQuotesAShortEscapedPartOfTheArgument) {
    const std::string huge(1'000'000, 'y');
    // The long text comes as an option, as a stray word and as a value, since each has an error
    // message of its own to keep short. The last two carry escape sequences in values.
    const std::vector<std::vector<std::string>> cases = {
        {"--" + huge}, {huge}, {"--seed", huge}, {"--scale", "\x1b]0;title\x07"}, {"--quit-after", "\x1b[2J"}};
    for (const auto& args : cases) {
        ParsedCommandLine parsed = parseCommandLine(args);
        EXPECT_EQ(parsed.exitStatus, 2);
        // The limit holds for the whole output, not just the quoted part. The label is cut to 20
        // characters so that a failure does not print the million.
        EXPECT_LT(parsed.output.size(), 200u) << args.back().substr(0, 20);
        // Read as unsigned char, so that bytes from 0x80 up compare as large numbers and not as
        // negative ones. The newline is the one control byte allowed.
        for (unsigned char ch : parsed.output)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << "raw byte " << int(ch);
    }
}

TEST(CommandLine, EveryOptionReachesTheOptions) {
    // Mixes both spellings, a value as the next argument and a value after "=", and gives the seed
    // the largest 64-bit number, which a signed parse would refuse or change.
    ParsedCommandLine parsed =
        parseCommandLine({"--headless", "--script", "a.txt", "--record", "b.txt", "--quit-after", "2.5", "--seed",
                          "18446744073709551615", "--scale=6", "--fullscreen", "--mute", "--data", "res",
                          "--no-rumble", "--computer=master", "--reset-settings"});
    // -1 means that the program should go on. 0 and 2 are statuses to exit with, so the options
    // count only here.
    ASSERT_EQ(parsed.exitStatus, -1) << parsed.output;
    const Options& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "a.txt");
    EXPECT_EQ(o.record, "b.txt");
    EXPECT_EQ(o.quitAfter, 2.5);
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.scale, 6);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.dataDir, "res");
    EXPECT_TRUE(o.noRumble);
    EXPECT_EQ(o.computer, "master");
    EXPECT_TRUE(o.resetSettings);

    Options defaults = parseCommandLine({}).options;
    EXPECT_FALSE(defaults.headless);
    // 0 stands for no scale given. It cannot be mistaken for a choice, as "--scale 0" is refused.
    EXPECT_EQ(defaults.scale, 0);
    EXPECT_FALSE(defaults.seed.has_value());
    // The lowest values that are still accepted, next to the 0 and the -1 refused in the table of
    // bad arguments.
    EXPECT_EQ(parseCommandLine({"--scale", "1", "--quit-after", "0"}).exitStatus, -1);
}

// The online options: a port after --host is optional, and a room through a relay makes its host or its guest.
TEST(CommandLine, OnlineOptionsSayWhoHostsAndWhoJoins) {
    // The argument after --host is another option, so it is not taken for a port: the port stays
    // -1, not given, and the seed is still read. An explicit 0 is kept apart from that.
    Options host = parseCommandLine({"--host", "--seed", "3"}).options;
    EXPECT_TRUE(host.host);
    EXPECT_EQ(host.hostPort, -1);
    EXPECT_EQ(host.seed, 3u);
    EXPECT_EQ(parseCommandLine({"--host", "0"}).options.hostPort, 0);
    EXPECT_EQ(parseCommandLine({"--host=5000"}).options.hostPort, 5000);
    // The two spellings lead to the same state: hosting through a relay fills in the room "new",
    // and asking for the room "new" sets host.
    Options relayHost = parseCommandLine({"--host", "--relay", "ws://r:1"}).options;
    EXPECT_EQ(relayHost.room, "new");
    Options roomHost = parseCommandLine({"--relay", "ws://r:1", "--room", "new"}).options;
    EXPECT_TRUE(roomHost.host);
    // A room with a code of its own makes a guest, who is online without --join.
    Options guest = parseCommandLine({"--relay", "ws://r:1", "--room", "K7QX2M"}).options;
    EXPECT_FALSE(guest.host);
    EXPECT_TRUE(guest.online());
    Options remembered = parseCommandLine({"--relay", "ws://r:1"}).options;
    EXPECT_FALSE(remembered.online()) << "a relay alone is only remembered";
    // The address is kept as typed, with its brackets, which keep the colons of an IPv6 address
    // apart from the one before the port.
    EXPECT_EQ(parseCommandLine({"--join", "[::1]:7"}).options.join, "[::1]:7");
}

TEST(CommandLine, HelpListsEveryOptionOnItsOwnLineAndVersionPrintsTheVersion) {
    ParsedCommandLine help = parseCommandLine({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.output, usageText());
    for (const char* option : {"--headless", "--script", "--record", "--quit-after", "--seed", "--scale",
                               "--fullscreen", "--mute", "--no-rumble", "--computer", "--reset-settings", "--data",
                               "--host", "--join", "--relay", "--room", "--help", "--version"}) {
        // A new stream for each option, as the search reads it to the end.
        std::istringstream lines(help.output);
        std::string line;
        // Counts lines that begin with two spaces and the option, followed by a space or nothing.
        // An option named inside another's description is not counted, nor is a longer one that
        // merely starts the same.
        int found = 0;
        while (std::getline(lines, line))
            if (line.find(std::string("  ") + option + " ") == 0 || line == std::string("  ") + option) ++found;
        EXPECT_EQ(found, 1) << option;
    }
    // An ordinary option before --version neither stops it nor adds to its output.
    ParsedCommandLine version = parseCommandLine({"--mute", "--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, std::string("kestrin ") + KESTRIN_VERSION + "\n");
}

}  // namespace
