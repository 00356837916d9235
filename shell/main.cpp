#include <cstdio>
#include <string>
#include <vector>

#include "platform/App.h"
#include "shell/KSSettings.h"
#include "shell/KestrinAppDelegate.h"
#include "shell/KeyTargets.h"
#include "shell/ResourceList.h"
#include "shell/StateLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    platform::ParsedCommandLine parsed = platform::parseCommandLine(args);
    if (parsed.exitStatus >= 0) {
        // --help and --version answer on standard output; a bad command line complains on standard error.
        std::FILE* out = parsed.exitStatus == 0 ? stdout : stderr;
        std::fputs(parsed.output.c_str(), out);
        if (!parsed.output.empty() && parsed.output.back() != '\n') std::fputc('\n', out);
        std::fflush(out);
        return parsed.exitStatus;
    }

    // This is the game itself: it keeps its settings in the player's configuration folder.
    KSSettings::setKeptInFile(true);
    platform::GameHooks hooks;
    hooks.launch = [] { return KestrinAppDelegate::shared().launch(); };
    hooks.stateJson = stateLineJson;
    hooks.keys = kestrinKeyTargets();
    hooks.toggleSound = toggleGameSound;
    hooks.iconPicture = "icon.png";
    hooks.resources = resourceFiles;
    return platform::runApplication(parsed.options, hooks);
}
