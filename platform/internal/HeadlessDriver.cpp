#include "platform/internal/HeadlessDriver.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Inbox.h"
#include "platform/RunLoop.h"
#include "platform/internal/Controls.h"
#include "platform/internal/QuitSignals.h"
#include "platform/internal/ScriptPlayer.h"
#include "platform/internal/ScriptRecorder.h"

namespace platform {

namespace {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a headless run, with the shell's status for the signal.
// The game's own quit (the home screen's quit board) ends it as a quit line does.
bool stopped() { return QuitSignals::received() != 0 || quitRequested(); }

// An online run plays another process on another clock, so it runs on the real one: the script's times are seconds
// since launch as a window's are, and the loop sleeps until the next line, timer or message from the network.
// It ends at a quit line, --quit-after or a signal, or as soon as the online side has nothing more to wait for
// (the match is over and both sides agree on its end, or the session ended); then it prints a last state line,
// so that a test sees how the match ended.
int runOnline(const Options& options, const Script& script, Window& window, const GameHooks& hooks,
              ScriptRecorder& recorder, bool& quit, const QuitSignals& signals) {
    RunLoop& loop = RunLoop::main();
    const auto start = std::chrono::steady_clock::now();
    const double origin = loop.now();
    auto clock = [&] {
        return origin + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const int shotScale = options.scale > 0 ? options.scale : 1;
    size_t next = 0;
    for (;;) {
        const double now = clock();
        while (next < script.events.size() && script.events[next].time <= now) {
            const ScriptEvent& ev = script.events[next++];
            if (options.quitAfter && ev.time > *options.quitAfter) break;
            loop.runUntil(ev.time, stopped);
            if (QuitSignals::received()) return QuitSignals::status();
            if (quitRequested()) return 0;
            if (!playScriptEvent(ev, window, shotScale, hooks, recorder) || quit) return 0;
        }
        runPosted();
        loop.runUntil(options.quitAfter ? std::min(now, *options.quitAfter) : now, stopped);
        runPosted();
        if (QuitSignals::received()) return QuitSignals::status();
        if (quitRequested() || quit) return 0;
        if (options.quitAfter && clock() >= *options.quitAfter) break;
        // The match over and agreed on both sides, or the session over: the rest of the script is for a match
        // that is no more.
        if (hooks.onlineFinished && hooks.onlineFinished()) break;

        double wake = now + 1.0;
        if (auto d = loop.nextDeadline()) wake = std::min(wake, *d);
        if (next < script.events.size()) wake = std::min(wake, script.events[next].time);
        if (options.quitAfter) wake = std::min(wake, *options.quitAfter);
        const double waitMs = std::clamp((wake - clock()) * 1000.0, 0.0, 1000.0);
        pollfd fds[2] = {{postedWorkFd(), POLLIN, 0}, {signals.fd(), POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(std::ceil(waitMs)));
    }
    // The recording lasts as long as the run did, so that it plays back to the same end.
    recorder.quit(loop.now());
    printStateLine(hooks);
    return QuitSignals::received() ? QuitSignals::status() : 0;
}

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
    if (options.online()) return runOnline(options, script, window, hooks, recorder, quit, signals);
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
