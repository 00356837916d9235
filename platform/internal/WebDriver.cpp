#include "platform/internal/WebDriver.h"

#ifdef __EMSCRIPTEN__

#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>

#include <cstdio>
#include <memory>

#include "platform/Audio.h"
#include "platform/Image.h"
#include "platform/Inbox.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/internal/OffscreenRenderer.h"
#include "platform/internal/ScriptPlayer.h"
#include "platform/internal/ScriptRecorder.h"
#include "platform/internal/WindowDriver.h"

namespace platform {

namespace {

// Everything a run holds, for as long as the page is open.
struct WebRun {
    Options options;
    GameHooks hooks;
    Script script;
    ScriptRecorder recorder;
    std::unique_ptr<WindowDriver> driver;
    std::shared_ptr<Window> window;
    WindowDriver::Sleep sleep;
    bool started = false;
    bool ended = false;
};

WebRun* gRun = nullptr;

// The page schedules the next turn when work arrives from the network while the game sleeps.
void wakeThePage() {
    EM_ASM({
        if (Module.kestrinWake) Module.kestrinWake();
    });
}

void endRun(WebRun& run) {
    if (run.ended) return;
    run.ended = true;
    // The window's finish ends the recording with its quit.
    run.driver->finish();
    run.recorder.close();
    if (run.hooks.atEnd) run.hooks.atEnd();
    EM_ASM({
        if (Module.kestrinEnded) Module.kestrinEnded();
    });
}

}  // namespace

int startWebRun(const Options& options, const GameHooks& hooks, Script script) {
    auto run = std::make_unique<WebRun>();
    run->options = options;
    run->hooks = hooks;
    run->script = std::move(script);
    run->driver = std::make_unique<WindowDriver>(run->options, run->hooks, run->recorder);
    if (!run->driver->open()) return 1;
    run->driver->pacedByHost();
    Audio::deferInit(options.mute);
    Image::setPreferredScale(run->driver->pictureScale());
    RunLoop::main().reset(0);
    run->window = run->hooks.launch ? run->hooks.launch() : nullptr;
    if (!run->window) run->window = Window::create();
    // A page asked to hold at the screenshot lines says so on the console and waits for kestrin_resume().
    if (std::getenv("KESTRIN_HOLD_AT_SCREENSHOTS")) {
        run->driver->holdAtScreenshots([](const std::string& name) {
            std::printf("screenshot %s\n", name.c_str());
            std::fflush(stdout);
        });
    }
    run->driver->begin(*run->window, run->script);
    setPostedWorkWaker(wakeThePage);
    gRun = run.release();
    return 0;
}

}  // namespace platform

using platform::gRun;

extern "C" {

// One turn of the game: the events that came, the script's lines and timers due, the frame. Returns how many
// milliseconds the game may sleep before its next turn (0: at the next animation frame), or -1 once it ended.
EMSCRIPTEN_KEEPALIVE double kestrin_turn() {
    if (!gRun || gRun->ended) return -1;
    platform::WebRun& run = *gRun;
    if (run.started) run.driver->woke(run.sleep);
    run.started = true;
    if (!run.driver->takeEvents(nullptr) || !run.driver->turn()) {
        platform::endRun(run);
        return -1;
    }
    run.sleep = run.driver->nextSleep();
    return run.sleep.ms > 0 ? run.sleep.ms : 0;
}

// Lets a game held at a screenshot line go on.
EMSCRIPTEN_KEEPALIVE void kestrin_resume() {
    if (gRun && !gRun->ended) gRun->driver->letGo();
}

// The pictures of a sharper scale are in the page's files now (its tab grew): the game draws from them.
EMSCRIPTEN_KEEPALIVE void kestrin_pictures_arrived() {
    if (!gRun || gRun->ended) return;
    platform::Image::forgetChosenFiles();
    gRun->driver->picturesChanged();
}

// The page is going: the other side of an online match hears it, the recording and the settings are kept.
EMSCRIPTEN_KEEPALIVE void kestrin_quit() {
    if (gRun) platform::endRun(*gRun);
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
