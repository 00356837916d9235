/*
 * Carries out one script event at a time: touches go to the window, keys, pads and text to the
 * current Controls, and state lines and screenshots are produced on the spot. Touches are written
 * to the recorder before the window gets them. A failed write does not stop the script; it is kept
 * in two file-level variables that screenshotsFailed reads and clearScreenshotFailures resets, so
 * the reset has to come before a run's first event.
 */
#include "platform/internal/ScriptPlayer.h"

#include <cstdio>
#include <string>

#include "platform/Log.h"
#include "platform/Pixmap.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/internal/Controls.h"
#include "platform/internal/NumberText.h"
#include "platform/internal/Quote.h"
#include "platform/internal/ScriptRecorder.h"

namespace platform {

namespace {

int gScreenshotFailures = 0;
bool gStateLinesLost = false;

// A state line that cannot be written (standard output on a full disk) is said once, like a lost screenshot.
void printState(const GameHooks& hooks) {
    // The newline is added below, so the hook returns its text without one. With no hook the line
    // holds just the run loop's time.
    std::string json = hooks.stateJson ? hooks.stateJson() : "{\"time\": " + fixed4(RunLoop::main().now()) + "}";
    const bool written = std::fputs(("state " + json + "\n").c_str(), stdout) >= 0;
    // fputs may only fill the buffer, so a full disk can first show at the flush. The flush stands
    // first in the test and so runs even when fputs failed or a loss was already logged.
    if ((std::fflush(stdout) == 0 && written) || gStateLinesLost) return;
    gStateLinesLost = true;
    log("state: cannot write to standard output");
}

void takeScreenshot(const Window& window, int scale, const std::string& path) {
    Pixmap shot = renderOffscreen(window, scale);
    // Written whole or not at all: a screenshot that fails leaves no file behind.
    std::string why;
    if (shot.savePNG(path, &why)) return;
    ++gScreenshotFailures;
    log("screenshot: cannot write %@: %@", quoted(path, kFileNameLimit), why);
}

}  // namespace

void printStateLine(const GameHooks& hooks) { printState(hooks); }

bool screenshotsFailed() { return gScreenshotFailures > 0 || gStateLinesLost; }

// Both variables outlive a run: a leftover loss would make the next run count as failed and keep
// its first lost state line out of the log.
void clearScreenshotFailures() {
    gScreenshotFailures = 0;
    gStateLinesLost = false;
}

bool playScriptEvent(const ScriptEvent& ev, Window& window, int screenshotScale, const GameHooks& hooks,
                     ScriptRecorder& recorder) {
    Controls* controls = Controls::current();
    // A script's touches are the mouse's or a finger's: the menus hide their focus for them as for a real one,
    // and while the keys or a pad hold the drag they are ignored, as the window ignores the mouse then.
    const bool touch = ev.kind == ScriptEvent::Kind::Down || ev.kind == ScriptEvent::Kind::Move ||
                       ev.kind == ScriptEvent::Kind::Up || ev.kind == ScriptEvent::Kind::Tap;
    // A touch dropped here reaches neither the recorder nor the window, and true lets the script
    // go on.
    if (touch && controls && controls->holdsTouch()) return true;
    if ((ev.kind == ScriptEvent::Kind::Down || ev.kind == ScriptEvent::Kind::Tap) && controls) controls->pointerUsed();
    // Filled for every kind of event; the pad cases below set the kind, and PadAdd the layout,
    // before passing it on.
    PadEvent pad;
    pad.pad = ev.pad;
    pad.control = ev.code;
    pad.down = ev.down;
    pad.value = ev.value;
    switch (ev.kind) {
        case ScriptEvent::Kind::Down:
            recorder.touch(ev.time, "down", ev.point);
            window.sendTouchBegan(ev.point);
            break;
        case ScriptEvent::Kind::Move:
            recorder.touch(ev.time, "move", ev.point);
            window.sendTouchMoved(ev.point);
            break;
        case ScriptEvent::Kind::Up:
            recorder.touch(ev.time, "up", ev.point);
            window.sendTouchEnded(ev.point);
            break;
        case ScriptEvent::Kind::Tap:
            // Recorded as a single tap line, though the window gets a press and a release at the
            // same point.
            recorder.touch(ev.time, "tap", ev.point);
            window.sendTouchBegan(ev.point);
            window.sendTouchEnded(ev.point);
            break;
        case ScriptEvent::Kind::State: printState(hooks); break;
        case ScriptEvent::Kind::Screenshot: takeScreenshot(window, screenshotScale, ev.file); break;
        case ScriptEvent::Kind::Quit: return false;
        case ScriptEvent::Kind::Key:
            if (controls) controls->scriptKey(static_cast<SDL_Scancode>(ev.code), ev.down, ev.time);
            break;
        case ScriptEvent::Kind::PadAdd:
            pad.kind = PadEvent::Kind::Add;
            // For an added pad, value carries the layout: 1 is PlayStation, 2 is Nintendo, any
            // other number Xbox.
            pad.layout = ev.value == 1 ? PadLayout::PlayStation : ev.value == 2 ? PadLayout::Nintendo : PadLayout::Xbox;
            if (controls) controls->pad(pad, ev.time);
            break;
        case ScriptEvent::Kind::PadRemove:
            pad.kind = PadEvent::Kind::Remove;
            if (controls) controls->pad(pad, ev.time);
            break;
        case ScriptEvent::Kind::PadButton:
            pad.kind = PadEvent::Kind::Button;
            if (controls) controls->pad(pad, ev.time);
            break;
        case ScriptEvent::Kind::Text:
            if (controls) controls->text(ev.text, ev.time);
            break;
        case ScriptEvent::Kind::Online:
            if (hooks.onlineLine) hooks.onlineLine(ev.text);
            break;
        case ScriptEvent::Kind::PadAxis:
            pad.kind = PadEvent::Kind::Axis;
            if (controls) controls->pad(pad, ev.time);
            break;
    }
    return true;
}

}  // namespace platform
