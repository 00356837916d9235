// The command line's online options are checked as addresses, URLs and room codes before anything runs.

#include <gtest/gtest.h>

#include "online/KSOnlineLaunch.h"

TEST(OnlineLaunch, AddressesRelaysAndRoomsAreCheckedBeforeTheGameRuns) {
    struct Case {
        std::optional<std::string> join, relay, room;
        const char* problem;  // a part of the message, or null when the options are fine
    };
    const Case cases[] = {
        {"192.168.1.20", {}, {}, nullptr},
        {"[::1]:47010", {}, {}, nullptr},
        {"host name", {}, {}, "--join"},
        {"10.0.0.1:0", {}, {}, "--join"},
        {{}, "ws://127.0.0.1:47011", "new", nullptr},
        {{}, "wss://relay.example.org", "k7qx-2m", nullptr},
        {{}, "http://relay", {}, "--relay"},
        {{}, "ws://r", "K0QX2M", "--room"},
        {{}, "ws://r", "ABCDEFG", "--room"},
    };
    for (const Case& c : cases) {
        platform::Options options;
        options.join = c.join;
        options.relay = c.relay;
        options.room = c.room;
        auto problem = onlineOptionsProblem(options);
        SCOPED_TRACE(c.join.value_or("") + c.relay.value_or("") + " " + c.room.value_or(""));
        if (!c.problem) {
            EXPECT_FALSE(problem) << *problem;
        } else {
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}
