// Feeds any bytes to window.ini's reader, as its text and as the file itself. What it accepts must be a place and
// size a display can hold, which the game writes and reads back as the very same placement; what it refuses it
// says why in a short line; and the bytes as the file on the disk read as they do as text, within the file's
// bound, with one log line for anything refused.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/Require.h"
#include "fuzz/ScratchFolder.h"
#include "platform/Log.h"
#include "platform/internal/WindowPlacement.h"

using namespace platform;

namespace {

int gLogLines = 0;
std::string gFolder;

bool onADisplay(const WindowPlacement& p) {
    if (p.width < 1 || p.width > kLargestWindowSide || p.height < 1 || p.height > kLargestWindowSide) return false;
    if (p.x.has_value() != p.y.has_value()) return false;
    if (!p.x) return true;
    return *p.x >= -kFarthestWindowCorner && *p.x < kFarthestWindowCorner && *p.y >= -kFarthestWindowCorner &&
           *p.y < kFarthestWindowCorner;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = makeFuzzScratchFolder("windowsettings");
    setLogSink([](const std::string&) { ++gLogLines; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto placement = parseWindowSettings(text, error);
    if (placement) {
        REQUIRE(onADisplay(*placement));
        const std::string written = formatWindowSettings(*placement);
        REQUIRE(written.size() <= kWindowSettingsLimit);
        std::string again;
        REQUIRE(parseWindowSettings(written, again) == placement);
    } else {
        REQUIRE(!error.empty() && error.size() < 80);
    }

    // The same bytes as the file.
    const std::string file = gFolder + "/window.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        REQUIRE(static_cast<bool>(out));
    }
    gLogLines = 0;
    const auto loaded = loadWindowSettings(file);
    if (size <= kWindowSettingsLimit) REQUIRE(loaded == placement);
    else REQUIRE(!loaded);
    REQUIRE(gLogLines == (loaded ? 0 : 1));

    // What the game keeps of an accepted one reads back as the same placement, and leaves nothing else beside it.
    if (placement) {
        REQUIRE(saveWindowSettings(file, *placement));
        REQUIRE(loadWindowSettings(file) == placement);
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(gFolder)) entries += entry.exists();
        REQUIRE(entries == 1);
    }
    return 0;
}
