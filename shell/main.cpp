#include <cstdio>
#include <string>
#include <vector>

#include "online/KSOnlineLaunch.h"
#include "online/KSOnlineSession.h"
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

    if (auto problem = onlineOptionsProblem(parsed.options)) {
        std::fprintf(stderr, "kestrin: %s\nTry 'kestrin --help' for the options.\n", problem->c_str());
        return 2;
    }

    // This is the game itself: it keeps its settings in the player's configuration folder.
    KSSettings::setKeptInFile(true);
    platform::GameHooks hooks;
    hooks.launch = [] {
        auto window = KestrinAppDelegate::shared().launch();
        startOnlineFromCommandLine(platform::commandLine());
        return window;
    };
    hooks.onlineLine = KSOnlineSession::replayLine;
    hooks.onlineFinished = [] {
        auto session = KSOnlineSession::current();
        return !session || session->finished();
    };
    hooks.stateJson = stateLineJson;
    hooks.keys = kestrinKeyTargets();
    hooks.toggleSound = toggleGameSound;
    hooks.iconPicture = "icon.png";
    hooks.resources = resourceFiles;
    // The other side hears that this one went, before the network's thread ends.
    hooks.atEnd = finishOnline;
    return platform::runApplication(parsed.options, hooks);
}
