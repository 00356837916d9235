// Feeds any bytes to settings.ini's reader, as its text and as the file itself. Whatever it reads holds only values
// the game can use (a volume from 0 to 1, names from their lists), which the game writes and reads back as the
// very same settings; what is wrong is said in short phrases; and the bytes as the file on the disk read as they
// do as text, within the file's bound, with at most one log line for the whole file.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/Require.h"
#include "fuzz/ScratchFolder.h"
#include "platform/Log.h"
#include "shell/KSSettings.h"

namespace {

int gLogLines = 0;
std::string gLastLine;
std::string gFolder;

bool usable(const KSSettings& s) {
    if (!std::isfinite(s.sfxVolume) || s.sfxVolume < 0.0f || s.sfxVolume > 1.0f) return false;
    for (int id = 0; id < 2; ++id)
        if (!KSSettings::isBowName(s.bow[id]) || !KSSettings::isColorName(s.color[id])) return false;
    if (s.relay.size() > 255) return false;
    for (unsigned char c : s.relay)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = makeFuzzScratchFolder("settings");
    platform::setLogSink([](const std::string& line) {
        ++gLogLines;
        gLastLine = line;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const KSSettings read = KSSettings::parse(text, problems);
    REQUIRE(usable(read));
    for (const std::string& p : problems) REQUIRE(!p.empty() && p.size() < 300);
    const std::string written = KSSettings::format(read);
    REQUIRE(written.size() <= KSSettings::kFileLimit);
    std::vector<std::string> again;
    REQUIRE(KSSettings::parse(written, again) == read);
    REQUIRE(again.empty());

    // The same bytes as the file.
    const std::string file = gFolder + "/settings.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        REQUIRE(static_cast<bool>(out));
    }
    gLogLines = 0;
    bool clean = false;
    const KSSettings loaded = KSSettings::readFrom(file, &clean);
    if (size <= KSSettings::kFileLimit) {
        REQUIRE(loaded == read);
        REQUIRE(clean == problems.empty());
    } else {
        REQUIRE(loaded == KSSettings{});
        REQUIRE(!clean);
    }
    REQUIRE(gLogLines == (clean ? 0 : 1));
    // The line names the file and stays a line: no byte of the file reaches the terminal as it is.
    if (gLogLines == 1) {
        REQUIRE(gLastLine.find(file) != std::string::npos);
        for (unsigned char c : gLastLine) REQUIRE(c >= 0x20 && c < 0x7f);
    }

    // What the game keeps of it reads back as the same settings, and leaves nothing else beside it.
    std::string why;
    REQUIRE(KSSettings::writeTo(file, read, why));
    gLogLines = 0;
    REQUIRE(KSSettings::readFrom(file, &clean) == read);
    REQUIRE(clean && gLogLines == 0);
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(gFolder)) entries += entry.exists();
    REQUIRE(entries == 1);
    return 0;
}
