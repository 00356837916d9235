#include "shell/KSSettings.h"

#include <optional>

#include "platform/App.h"
#include "platform/ConfigFile.h"
#include "platform/Log.h"

namespace {

KSSettings gCurrent;
bool gKeptInFile = false;
// What the file holds as far as this run knows (what it read or last wrote), so that a change that changes
// nothing, a key step at the end of the slider, writes nothing; unknown after a garbled file or a failed write.
std::optional<KSSettings> gInFile;
// The reason the last write failed, said once until a write works again: a full disk is one line, not one a
// step of the slider.
std::string gFailure;

}  // namespace

KSSettings& KSSettings::current() { return gCurrent; }

void KSSettings::setKeptInFile(bool kept) { gKeptInFile = kept; }

void KSSettings::load() {
    const platform::Options& run = platform::commandLine();
    gInFile.reset();
    gFailure.clear();
    // Headless, every script and test starts from the defaults, and the player's file is none of its business.
    if (run.headless) {
        gCurrent = KSSettings{};
        return;
    }
    if (!gKeptInFile) return;
    const std::string path = filePath();
    if (run.resetSettings) {
        gCurrent = KSSettings{};
        std::string why;
        if (!platform::removeConfigFile(path, why))
            platform::log("settings: cannot remove %@ (%@); the game starts from the default settings",
                          platform::quotedFileName(path), why);
        return;
    }
    bool clean = false;
    gCurrent = readFrom(path, &clean);
    if (clean) gInFile = gCurrent;
}

void KSSettings::save() {
    if (platform::commandLine().headless || !gKeptInFile) return;
    if (gInFile && *gInFile == gCurrent) return;
    const std::string path = filePath();
    std::string why;
    if (writeTo(path, gCurrent, why)) {
        gInFile = gCurrent;
        gFailure.clear();
        return;
    }
    gInFile.reset();
    if (why == gFailure) return;
    gFailure = why;
    platform::log("settings: cannot write %@ (%@); the game goes on without keeping its settings",
                  path.empty() ? std::string("settings.ini") : platform::quotedFileName(path), why);
}

void KSSettings::resetForTests() {
    gCurrent = KSSettings{};
    gKeptInFile = false;
    gInFile.reset();
    gFailure.clear();
}
