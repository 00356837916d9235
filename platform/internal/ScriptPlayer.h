#pragma once

#include "platform/App.h"
#include "platform/Script.h"

namespace platform {

class ScriptRecorder;
class Window;

// Plays one script line on the window, headless or not; false for a quit line. The script's touches are
// touches of this run too, and go into the recording. Screenshots are drawn offscreen at `screenshotScale`.
// Prints a state line as a script's `state` line does.
void printStateLine(const GameHooks& hooks);
bool playScriptEvent(const ScriptEvent& ev, Window& window, int screenshotScale, const GameHooks& hooks,
                     ScriptRecorder& recorder);

// Whether a screenshot or a state line of this run could not be written (each screenshot is logged when it
// fails, the state lines once), and the reset at the start of a run.
bool screenshotsFailed();
void clearScreenshotFailures();

}  // namespace platform
