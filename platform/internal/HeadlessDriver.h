#pragma once

#include "platform/App.h"
#include "platform/CommandLine.h"
#include "platform/Script.h"

namespace platform {

class ScriptRecorder;
class Window;

// Runs the game without a window on virtual time: the clock jumps from one script line to the next, firing every
// timer on the way, until a quit line, the end of the script or --quit-after. Returns the exit status.
int runHeadless(const Options& options, const Script& script, Window& window, const GameHooks& hooks,
                ScriptRecorder& recorder);

}  // namespace platform
