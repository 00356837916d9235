#pragma once
// The game in a browser's page. The page owns the loop: it calls the game back for every turn (at the next
// animation frame while something moves, after a timeout while the game waits, at once for any input), so the
// run's state lives on the heap from the start until the page goes, and the window's own turns do the work.
#include <string>

#include "platform/App.h"
#include "platform/CommandLine.h"
#include "platform/Script.h"

namespace platform {

// Starts the run in the page: opens the window on the page's canvas and draws nothing yet; the page's first call
// back draws the first frame. Returns 0, or the status of a run that could not start.
int startWebRun(const Options& options, const GameHooks& hooks, Script script);

}  // namespace platform
