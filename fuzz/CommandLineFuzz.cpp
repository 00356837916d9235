// Feeds any argument vector (the input's bytes split at NUL) to the command line. What it accepts must be
// options the game can run with; what it refuses, a short printable message and status 2.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/Require.h"
#include "platform/CommandLine.h"
#include "platform/Script.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (size > 0) args.push_back(arg);
    const ParsedCommandLine parsed = parseCommandLine(args);
    if (parsed.exitStatus == 2) {
        REQUIRE(parsed.output.size() < 400);
        for (unsigned char c : parsed.output) REQUIRE(c == '\n' || (c >= 0x20 && c < 0x7f));
        return 0;
    }
    if (parsed.exitStatus == 0) {
        REQUIRE(!parsed.output.empty());
        return 0;
    }
    REQUIRE(parsed.exitStatus == -1);
    const Options& o = parsed.options;
    REQUIRE(o.scale >= 0 && o.scale <= 6);
    if (o.quitAfter) REQUIRE(std::isfinite(*o.quitAfter) && *o.quitAfter >= 0 && *o.quitAfter <= kLatestScriptTime);
    for (const auto* name : {&o.script, &o.record, &o.dataDir})
        if (*name) REQUIRE(!(*name)->empty());
    return 0;
}
