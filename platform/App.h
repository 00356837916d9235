#pragma once

// The program's entry: the platform starts, the game launches into it, and a driver runs it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/CommandLine.h"
#include "platform/Keys.h"
#include "platform/Window.h"

namespace platform {

// What the game hands the driver.
struct GameHooks {
    // Every file the game will load. Before anything starts, each is checked to be present (not decoded); a
    // picture that is present but does not decode is later drawn as a placeholder of its size.
    std::function<std::vector<ResourceFile>()> resources;
    // Builds the window's contents (the launch step); called once the platform is ready.
    std::function<std::shared_ptr<Window>()> launch;
    // The JSON object printed after "state " for a state line, at the run loop's current time.
    std::function<std::string()> stateJson;
    // Where the keys' touches go on the screen shown.
    KeyTargets keys;
    // Turns the game's sound off or on (M): the same switch as the options overlay's sound tick.
    std::function<void()> toggleSound;
    // An online run (--host, --join, --room): whether it has nothing more to wait for (no session, a session
    // that ended, or a match whose end both sides agreed on). A headless online run ends then.
    std::function<bool()> onlineFinished;
    // A script's (a recording's) online line: what an online match heard, played again without the network.
    std::function<void(const std::string& words)> onlineLine;
    // Called once the run is over, whatever ended it (the desktop's loop returning, or the page going).
    std::function<void()> atEnd;
    // The window's icon: a picture among the resources, by file name.
    std::string iconPicture;
};

// Runs the game: in a window with real time, or headless with virtual time, playing the script if any.
// Returns the process's exit status.
int runApplication(const Options& options, const GameHooks& hooks);

// The command line of the run (the defaults before runApplication and after it).
const Options& commandLine();

// Writes an online line into the run's recording (--record), at the run loop's time; nothing without one.
void recordOnlineLine(const std::string& words);

// Whether the game may end itself: a game in a browser's page ends with its tab, and offers no quit.
bool canQuit();
// Ends the run as Ctrl+Q does, once the game's current work is done (the home screen's quit board).
void requestQuit();
// Whether the game asked to quit, and the reset at the start of a run.
bool quitRequested();
void clearQuitRequest();

}  // namespace platform
