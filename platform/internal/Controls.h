#pragma once

// The keyboard and the game controllers as the game's commands, the same in a window, headless and in a test:
// the menus' focus, the keys' and the pads' aim through one virtual touch, and which pad is whose. The window
// reads SDL's events and a script its lines; both hand them here, so that a script of key and pad lines plays
// as the devices did.

#include <SDL.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/Keys.h"
#include "platform/Pads.h"
#include "platform/internal/KeyAim.h"
#include "platform/internal/KeyInput.h"
#include "platform/internal/PadEvent.h"
#include "platform/internal/PointerInput.h"

namespace platform {

class ScriptRecorder;
class Window;

class Controls {
public:
    // What the controls do, given by the driver.
    struct Sink {
        // The virtual touch of the keys and pads, and a tap (a focused board, a banner): both go to the window as
        // a finger's would.
        std::function<void(const TouchAction&)> touch;
        std::function<void()> cancelTouch;
        // Whether a finger or the mouse holds a touch now: then the keys and pads do not start a drag.
        std::function<bool()> pointerHolds;
        // The commands that are the driver's own (Quit, ToggleFullScreen, Screenshot); Mute goes to the game.
        std::function<void(KeyCommand)> command;
        // A pad's rumble (strength 0 to 1), where the driver has pads that can.
        std::function<void(int pad, float strength, double seconds)> rumble;
    };

    // The sink that plays the controls' touches on `window` (a tap as a touch down and up), cancels its touch
    // and takes any touch it tracks for the mouse's or a finger's; the commands and rumble are left to the caller.
    static Sink windowSink(Window& window);

    Controls(const GameHooks& hooks, Sink sink, ScriptRecorder* recorder);
    ~Controls();
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    // The controls of the run, while there is one.
    static Controls* current();

    // A key went down (a second down while it is held is its repeat) or up, at game time t. The window gives
    // SDL's press as it is; a script line gives the key by its place (scancode), with the modifiers its own
    // earlier lines hold down.
    void key(const KeyPress& press, bool down, double t);
    void scriptKey(SDL_Scancode scancode, bool down, double t);
    // Text typed (UTF-8, as the system composed it from the keys, or a script's text line), at game time t.
    void text(const std::string& utf8, double t);
    // Whether a text box takes typed text now, so the window asks the system for it.
    bool typing() const;
    void pad(const PadEvent& event, double t);

    // The keys or a pad hold the virtual touch down.
    bool holdsTouch() const { return aim_.isHeld(); }
    // The mouse or a finger was used: menus hide their focus.
    void pointerUsed();
    // The virtual touch was cancelled with the window's (the window lost the keyboard or was minimised).
    void touchCancelled();

    std::vector<PadInfo> pads() const;
    InputDevice lastDevice() const { return lastDevice_; }
    std::optional<PadLayout> layoutInUse() const;
    void rumble(float strength, double seconds);
    void setRumble(bool on) { rumbleOn_ = on; }

    // The stick's dead zone, as a fraction of its travel, and the curve from its push to the drag's length.
    static constexpr float kDeadZone = 0.24f;
    static constexpr float kStickCurve = 1.4f;
    // How long a stick takes to spring back to the middle when let go: the aim it held before is the one kept.
    static constexpr double kSpringBack = 0.1;
    // Where a stick's push or a trigger's pull counts as a press for the menus and the fine steps.
    static constexpr float kPressAt = 0.5f, kReleaseAt = 0.35f;

private:
    struct Pad {
        PadLayout layout = PadLayout::Xbox;
        std::array<int, SDL_CONTROLLER_AXIS_MAX> axes{};
        std::set<int> buttons;
        // The menu direction the stick is pushed in now, or none, so that a push moves the focus once.
        std::optional<FocusMove> stickPush;
        bool triggerPulled[2] = {false, false};
        // Whether the stick came back to the middle since it last aimed: a stick still pushed when its arrow was
        // loosed (or its drag let go, or the turn passed) draws no new drag until it is let go.
        bool stickRested = true;
        // The stick's aims since it left its dead zone, newest last, to go back to when it springs back.
        std::vector<std::pair<double, std::pair<float, float>>> stickTrail;
    };
    // Who holds the virtual touch.
    static constexpr int kKeys = -1;

    void command(const KeyStep& step, int by);
    void padButton(int n, Pad& pad, int button, bool down);
    void padAxis(int n, Pad& pad, int axis, int value, double t);
    void stick(int n, Pad& pad, double t);
    // Steps the aim (keys, D-pad, shoulders, triggers) for `by` (kKeys or a pad); false when it may not aim now.
    bool step(const KeyStep& step, int by);
    void loose(int by);
    void letGo(int by);
    void send(const TouchAction& touch);
    void tap(Point p);
    bool pointerHolds() const;
    bool menuShown() const;
    // Whether pad n may aim for `player` now; it becomes that player's when it is the first to.
    bool padMayAim(int n, int player);
    // Where and how the keys or pad `by` start a drag, if they may now.
    std::optional<KeyAimStart> aimStartFor(int by);
    void removePad(int n);
    void used(int n);
    void recordKey(SDL_Scancode scancode, bool down, double t);
    void recordModifiers(Uint16 modifiers, double t);
    static constexpr size_t kLongestTrail = 256;

    const GameHooks& hooks_;
    Sink sink_;
    ScriptRecorder* recorder_;
    KeyAim aim_;
    int aimHolder_ = kKeys;
    int aimPlayer_ = 0;
    std::map<int, Pad> pads_;
    std::map<int, int> owners_;  // player to the pad that is theirs
    std::optional<int> lastPad_;
    std::optional<PadLayout> lastLayout_;
    std::set<SDL_Scancode> keysHeld_;
    // The keys a recording named for held keys (M is recorded where a US keyboard has it).
    std::map<SDL_Scancode, SDL_Scancode> recordedAs_;
    std::set<SDL_Scancode> recordedModifiers_;
    bool rumbleOn_ = true;
    InputDevice lastDevice_ = InputDevice::Pointer;
};

}  // namespace platform
