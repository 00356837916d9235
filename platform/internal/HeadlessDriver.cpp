#include "platform/internal/HeadlessDriver.h"

#include <csignal>

#include "platform/RunLoop.h"
#include "platform/internal/ScriptPlayer.h"

namespace platform {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void onStopSignal(int signal) { gStopSignal = signal; }

// SIGINT and SIGTERM end a headless run. SDL turns them into a quit event, but nothing reads SDL's events
// here, so the driver catches them itself for the length of the run and puts back what was there before.
class StopSignals {
public:
    StopSignals() {
        gStopSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

bool stopped() { return gStopSignal != 0; }

// The shell's convention for a program ended by a signal.
int stopStatus() { return 128 + gStopSignal; }

}  // namespace

int runHeadless(const Options& options, const Script& script, Window& window, const GameHooks& hooks,
                ScriptRecorder& recorder) {
    StopSignals signals;
    RunLoop& loop = RunLoop::main();
    const int shotScale = options.scale > 0 ? options.scale : 1;
    for (const ScriptEvent& ev : script.events) {
        if (options.quitAfter && ev.time > *options.quitAfter) break;
        // Virtual time passes as if the game had waited on time: every slot of every timer fires on the way.
        loop.runUntil(ev.time, stopped);
        if (stopped()) return stopStatus();
        if (!playScriptEvent(ev, window, shotScale, hooks, recorder)) return 0;
    }
    if (options.quitAfter) loop.runUntil(*options.quitAfter, stopped);
    return stopped() ? stopStatus() : 0;
}

}  // namespace platform
