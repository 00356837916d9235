#include "platform/internal/HeadlessDriver.h"

#include "platform/RunLoop.h"
#include "platform/internal/Controls.h"
#include "platform/internal/QuitSignals.h"
#include "platform/internal/ScriptPlayer.h"

namespace platform {

namespace {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a headless run, with the shell's status for the signal.
// The game's own quit (the home screen's quit board) ends it as a quit line does.
bool stopped() { return QuitSignals::received() != 0 || quitRequested(); }

}  // namespace

int runHeadless(const Options& options, const Script& script, Window& window, const GameHooks& hooks,
                ScriptRecorder& recorder) {
    QuitSignals signals;
    RunLoop& loop = RunLoop::main();
    // The script's key and pad lines reach the game as the window's keys and pads do; their touches are the
    // window's, unrecorded (the key and pad lines are what a recording keeps).
    Controls::Sink sink = Controls::windowSink(window);
    bool quit = false;
    sink.command = [&quit](KeyCommand c) {
        if (c == KeyCommand::Quit) quit = true;
    };
    Controls controls(hooks, sink, &recorder);
    const int shotScale = options.scale > 0 ? options.scale : 1;
    for (const ScriptEvent& ev : script.events) {
        if (options.quitAfter && ev.time > *options.quitAfter) break;
        // Virtual time passes as if the game had waited on time: every slot of every timer fires on the way.
        loop.runUntil(ev.time, stopped);
        if (QuitSignals::received()) return QuitSignals::status();
        if (quitRequested()) return 0;
        if (!playScriptEvent(ev, window, shotScale, hooks, recorder) || quit) return 0;
    }
    if (options.quitAfter) loop.runUntil(*options.quitAfter, stopped);
    return QuitSignals::received() ? QuitSignals::status() : 0;
}

}  // namespace platform
