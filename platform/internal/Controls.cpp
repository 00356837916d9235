#include "platform/internal/Controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Window.h"
#include "platform/internal/ScriptRecorder.h"

namespace platform {

namespace {

Controls* gCurrent = nullptr;

constexpr float kAxisMax = 32767.f;

// The shortest drag the stick draws: past its dead zone a pull always draws more than the 10 points that a drag
// needs to shoot, so that A never looses nothing after a short pull.
constexpr float kShortestStickDrag = 12.f;

Uint16 modifierOf(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
        case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
        case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
        case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
        case SDL_SCANCODE_LALT: return KMOD_LALT;
        case SDL_SCANCODE_RALT: return KMOD_RALT;
        default: return KMOD_NONE;
    }
}

std::optional<FocusMove> focusMoveOf(KeyCommand c) {
    switch (c) {
        case KeyCommand::TurnLeft: return FocusMove::Left;
        case KeyCommand::TurnRight: return FocusMove::Right;
        case KeyCommand::PowerUp: return FocusMove::Up;
        case KeyCommand::PowerDown: return FocusMove::Down;
        case KeyCommand::FocusNext: return FocusMove::Next;
        case KeyCommand::FocusPrevious: return FocusMove::Previous;
        default: return std::nullopt;
    }
}

const char* layoutName(PadLayout layout) {
    switch (layout) {
        case PadLayout::PlayStation: return "playstation";
        case PadLayout::Nintendo: return "nintendo";
        case PadLayout::Xbox: break;
    }
    return "xbox";
}

// Whether a key types a character into a text box: by what the layout gives it, and by its place for a key that
// types on a US keyboard (a script's keys have only their place), with no modifier but Shift.
bool typesCharacter(const KeyPress& press) {
    if ((press.modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
    if (press.keycode >= 0x20 && press.keycode < 0x7f) return true;
    const SDL_Scancode s = press.scancode;
    return (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_0) || s == SDL_SCANCODE_SPACE ||
           (s >= SDL_SCANCODE_MINUS && s <= SDL_SCANCODE_SLASH) || s == SDL_SCANCODE_NONUSBACKSLASH ||
           (s >= SDL_SCANCODE_KP_DIVIDE && s <= SDL_SCANCODE_KP_PERIOD && s != SDL_SCANCODE_KP_ENTER);
}

// The keys a text box answers itself, with no modifier but Shift (Alt+Enter stays full screen).
std::optional<TextEdit> textEditOf(const KeyPress& press) {
    if ((press.modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return std::nullopt;
    switch (press.scancode) {
        case SDL_SCANCODE_BACKSPACE: return TextEdit::Erase;
        // A held Enter or Esc acts once, as it does everywhere; a held Backspace takes one character at each repeat.
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return press.repeat ? std::nullopt : std::optional(TextEdit::Enter);
        case SDL_SCANCODE_ESCAPE: return press.repeat ? std::nullopt : std::optional(TextEdit::Leave);
        default: return std::nullopt;
    }
}

std::string padLine(const PadEvent& e) {
    std::string line = std::to_string(e.pad) + " ";
    switch (e.kind) {
        case PadEvent::Kind::Add: return line + "add " + layoutName(e.layout);
        case PadEvent::Kind::Remove: return line + "remove";
        case PadEvent::Kind::Button: {
            const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.control));
            return line + "button " + (name ? name : "?") + (e.down ? " down" : " up");
        }
        case PadEvent::Kind::Axis: {
            const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.control));
            return line + "axis " + (name ? name : "?") + " " + std::to_string(e.value);
        }
    }
    return line;
}

}  // namespace

Controls::Sink Controls::windowSink(Window& window) {
    Sink sink;
    sink.touch = [&window](const TouchAction& touch) {
        switch (touch.kind) {
            case TouchAction::Kind::Began: window.sendTouchBegan(touch.point); break;
            case TouchAction::Kind::Moved: window.sendTouchMoved(touch.point); break;
            case TouchAction::Kind::Ended: window.sendTouchEnded(touch.point); break;
        }
    };
    sink.cancelTouch = [&window] { window.sendTouchCancelled(); };
    // Asked only while the controls hold no touch of their own: any touch the window tracks is then another's.
    sink.pointerHolds = [&window] { return window.isTracking(); };
    return sink;
}

Controls::Controls(const GameHooks& hooks, Sink sink, ScriptRecorder* recorder)
    : hooks_(hooks), sink_(std::move(sink)), recorder_(recorder) {
    gCurrent = this;
}

Controls::~Controls() {
    if (gCurrent == this) gCurrent = nullptr;
}

Controls* Controls::current() { return gCurrent; }

// ---- the keyboard

void Controls::scriptKey(SDL_Scancode scancode, bool down, double t) {
    KeyPress press;
    press.scancode = scancode;
    press.down = down;
    // A script's key is read as a US keyboard reads it; its modifiers are the modifier keys its lines hold.
    for (SDL_Scancode held : keysHeld_) press.modifiers |= modifierOf(held);
    // A second press of a key its lines hold down is the key's repeat.
    press.repeat = down && keysHeld_.count(scancode) != 0;
    key(press, down, t);
}

void Controls::key(const KeyPress& given, bool down, double t) {
    KeyPress press = given;
    const SDL_Scancode sc = press.scancode;
    if (!down) {
        keysHeld_.erase(sc);
        recordKey(sc, false, t);
        return;
    }
    // The window says which presses are a held key's repeats. One that is not, of a key the controls saw go down
    // without going up, is written to a recording after a release, so that its replay reads it as a new press.
    if (!press.repeat && keysHeld_.count(sc) != 0) recordKey(sc, false, t);
    keysHeld_.insert(sc);
    // While a box takes typed text, the keys that type come back as text (text()) and are no command here; the
    // box's own keys are the box's. A key that does neither keeps its meaning (the arrows leave the box).
    if (typing()) {
        if (auto edit = textEditOf(press)) {
            lastDevice_ = InputDevice::Keys;
            if (!press.repeat) {
                recordModifiers(press.modifiers, t);
                recordedAs_[sc] = sc;
            }
            recordKey(sc, true, t);
            if (hooks_.keys.editText(*edit)) return;
        } else if (typesCharacter(press)) {
            lastDevice_ = InputDevice::Keys;
            return;
        }
    }
    const KeyStep step = translateKey(press);
    if (step.command != KeyCommand::None) lastDevice_ = InputDevice::Keys;
    // What a recording needs to play the game again: every key that does something to the game (not the
    // window's own full screen and screenshot, nor Ctrl+Q, whose quit ends every recording), with the modifiers
    // it was pressed with. M is read by the letter printed on the key, so it is written where a US keyboard
    // has it.
    const bool forTheGame = step.command != KeyCommand::None && step.command != KeyCommand::Quit &&
                            step.command != KeyCommand::ToggleFullScreen && step.command != KeyCommand::Screenshot;
    if (forTheGame) {
        recordModifiers(press.modifiers, t);
        recordedAs_[sc] = step.command == KeyCommand::Mute ? SDL_SCANCODE_M : sc;
        recordKey(sc, true, t);
    }
    command(step, kKeys);
}

// The modifier keys a recording holds down are those of the key it writes next: the window's press carries
// them, whichever way they came to be held.
void Controls::recordModifiers(Uint16 modifiers, double t) {
    static constexpr SDL_Scancode kModifiers[] = {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,
                                                  SDL_SCANCODE_RCTRL,  SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT};
    for (SDL_Scancode m : kModifiers) {
        const bool wanted = (modifiers & modifierOf(m)) != 0;
        if (wanted == (recordedModifiers_.count(m) != 0)) continue;
        if (wanted) recordedModifiers_.insert(m);
        else recordedModifiers_.erase(m);
        if (recorder_) recorder_->key(t, SDL_GetScancodeName(m), wanted);
    }
}

void Controls::recordKey(SDL_Scancode scancode, bool down, double t) {
    auto it = recordedAs_.find(scancode);
    if (it == recordedAs_.end()) return;
    if (recorder_) recorder_->key(t, SDL_GetScancodeName(it->second), down);
    if (!down) recordedAs_.erase(it);
}

bool Controls::pointerHolds() const { return sink_.pointerHolds && sink_.pointerHolds(); }

bool Controls::typing() const {
    return hooks_.keys.typing && hooks_.keys.editText && hooks_.keys.typeText && !aim_.isHeld() && hooks_.keys.typing();
}

void Controls::text(const std::string& utf8, double t) {
    if (utf8.empty() || !typing()) return;
    lastDevice_ = InputDevice::Keys;
    if (hooks_.keys.typeText(utf8) && recorder_) recorder_->text(t, utf8);
}

bool Controls::menuShown() const { return hooks_.keys.menuShown && hooks_.keys.menuShown(); }

void Controls::command(const KeyStep& step, int by) {
    const KeyTargets& keys = hooks_.keys;
    switch (step.command) {
        case KeyCommand::None: return;
        case KeyCommand::Quit:
        case KeyCommand::ToggleFullScreen:
        case KeyCommand::Screenshot:
            if (sink_.command) sink_.command(step.command);
            return;
        case KeyCommand::Mute:
            // The game's own sound switch, the one the options overlay's tick shows.
            if (hooks_.toggleSound) hooks_.toggleSound();
            return;
        case KeyCommand::Controls:
            // Help asked for mid-aim: the string is let go first, as Esc lets it go, and the page opens.
            if (aim_.isHeld()) {
                letGo(by);
                if (aim_.isHeld()) return;
            }
            if (pointerHolds()) return;
            if (keys.toggleControls) keys.toggleControls();
            return;
        case KeyCommand::FocusNext:
        case KeyCommand::FocusPrevious:
            if (!aim_.isHeld() && keys.moveFocus) keys.moveFocus(*focusMoveOf(step.command), false);
            return;
        case KeyCommand::Back:
            // Esc lets go of a drawn string without shooting, and that is all it does; with no string drawn a
            // menu answers it, or it taps the button it stands for.
            if (aim_.isHeld()) {
                letGo(by);
                return;
            }
            if (pointerHolds()) return;
            if (keys.focusBack && keys.focusBack()) return;
            if (keys.backTap)
                if (auto p = keys.backTap()) tap(*p);
            return;
        case KeyCommand::Loose:
            if (aim_.isHeld()) {
                loose(by);
                return;
            }
            if (pointerHolds()) return;
            // With nothing drawn, Space first picks the focused board, then answers what waits for a touch (a
            // banner, the end of a match), and else looses at once the aim the keys would start from.
            if (keys.focusTap)
                if (auto p = keys.focusTap()) {
                    tap(*p);
                    return;
                }
            if (keys.confirmTap)
                if (auto p = keys.confirmTap()) {
                    tap(*p);
                    return;
                }
            if (auto start = aimStartFor(by)) {
                aimPlayer_ = start->player;
                for (const TouchAction& touch : aim_.looseFrom(*start)) send(touch);
            }
            return;
        case KeyCommand::TurnLeft:
        case KeyCommand::TurnRight:
        case KeyCommand::PowerUp:
        case KeyCommand::PowerDown:
            if (!aim_.isHeld() && keys.moveFocus && keys.moveFocus(*focusMoveOf(step.command), step.fine)) return;
            this->step(step, by);
            return;
    }
}

// ---- the aim, for the keys and the pads alike

std::optional<KeyAimStart> Controls::aimStartFor(int by) {
    if (!hooks_.keys.aimStart || pointerHolds()) return std::nullopt;
    std::optional<KeyAimStart> start = hooks_.keys.aimStart();
    if (!start || (by != kKeys && !padMayAim(by, start->player))) return std::nullopt;
    return start;
}

bool Controls::step(const KeyStep& s, int by) {
    if (!aim_.isHeld()) {
        std::optional<KeyAimStart> start = aimStartFor(by);
        if (!start) return false;
        aimHolder_ = by;
        aimPlayer_ = start->player;
        for (const TouchAction& touch : aim_.step(s, start)) send(touch);
        return true;
    }
    if (by != kKeys && !padMayAim(by, aimPlayer_)) return false;
    for (const TouchAction& touch : aim_.step(s, std::nullopt)) send(touch);
    return true;
}

void Controls::loose(int by) {
    if (by != kKeys && !padMayAim(by, aimPlayer_)) return;
    if (auto up = aim_.release()) send(*up);
}

void Controls::letGo(int by) {
    if (by != kKeys && !padMayAim(by, aimPlayer_)) return;
    if (auto up = aim_.withdraw()) send(*up);
}

void Controls::send(const TouchAction& touch) {
    if (sink_.touch) sink_.touch(touch);
}

void Controls::tap(Point p) {
    send({TouchAction::Kind::Began, p});
    send({TouchAction::Kind::Ended, p});
}

void Controls::pointerUsed() {
    lastDevice_ = InputDevice::Pointer;
    if (hooks_.keys.pointerUsed) hooks_.keys.pointerUsed();
}

void Controls::touchCancelled() { aim_.drop(); }

// ---- the pads

// With one pad it serves both players, passed from hand to hand. With more, the first pad that aims on a
// player's turn becomes that player's, and from then on only it aims for them; a pad that is one player's
// aims for the other only while it is the only pad there is.
bool Controls::padMayAim(int n, int player) {
    if (auto it = owners_.find(player); it != owners_.end()) return it->second == n;
    const bool ownsAnother = std::any_of(owners_.begin(), owners_.end(), [n](const auto& o) { return o.second == n; });
    if (!ownsAnother) {
        owners_[player] = n;
        return true;
    }
    return pads_.size() == 1;
}

void Controls::pad(const PadEvent& event, double t) {
    if (event.pad < 0 || event.pad >= kMostPads) return;
    if (recorder_) recorder_->pad(t, padLine(event));
    const int n = event.pad;
    if (event.kind == PadEvent::Kind::Remove) {
        removePad(n);
        return;
    }
    // A button or an axis of a pad never added (a script's) adds it.
    auto [it, added] = pads_.try_emplace(n);
    Pad& pad = it->second;
    if (event.kind == PadEvent::Kind::Add) {
        pad.layout = event.layout;
        if (!lastLayout_) lastLayout_ = event.layout;
        return;
    }
    if (event.kind == PadEvent::Kind::Button) padButton(n, pad, event.control, event.down);
    else padAxis(n, pad, event.control, event.value, t);
}

void Controls::removePad(int n) {
    if (!pads_.count(n)) return;
    // A pad pulled out while it draws the string lets the aim go as a touch the system takes away does.
    if (aim_.isHeld() && aimHolder_ == n) {
        aim_.drop();
        if (sink_.cancelTouch) sink_.cancelTouch();
    }
    for (auto it = owners_.begin(); it != owners_.end();) it = it->second == n ? owners_.erase(it) : std::next(it);
    pads_.erase(n);
    if (lastPad_ == n) lastPad_.reset();
}

void Controls::used(int n) {
    lastDevice_ = InputDevice::Pad;
    lastPad_ = n;
    lastLayout_ = pads_[n].layout;
}

void Controls::padButton(int n, Pad& pad, int button, bool down) {
    if (!down) {
        pad.buttons.erase(button);
        return;
    }
    if (!pad.buttons.insert(button).second) return;
    used(n);
    const KeyTargets& keys = hooks_.keys;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: command({KeyCommand::Loose}, n); return;
        case SDL_CONTROLLER_BUTTON_B:
            // B lets the string go, and goes back in a menu; in a match it opens nothing.
            if (aim_.isHeld()) {
                letGo(n);
            } else if (menuShown() && !pointerHolds()) {
                if (keys.focusBack && keys.focusBack()) return;
                if (keys.backTap)
                    if (auto p = keys.backTap()) tap(*p);
            }
            return;
        case SDL_CONTROLLER_BUTTON_START:
            // The options button, with the gates Esc meets there.
            if (aim_.isHeld() || pointerHolds() || !keys.backTap) return;
            if (auto p = keys.backTap()) tap(*p);
            return;
        case SDL_CONTROLLER_BUTTON_BACK: command({KeyCommand::Controls}, n); return;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: command({KeyCommand::PowerUp}, n); return;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: command({KeyCommand::PowerDown}, n); return;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: command({KeyCommand::TurnLeft}, n); return;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: command({KeyCommand::TurnRight}, n); return;
        // The shoulders turn the aim in fine steps, and move the overlay's slider in small ones.
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: command({KeyCommand::TurnLeft, true}, n); return;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: command({KeyCommand::TurnRight, true}, n); return;
        default: return;
    }
}

void Controls::padAxis(int n, Pad& pad, int axis, int value, double t) {
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return;
    pad.axes[axis] = value;
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // A trigger pulled past half way is a press: the right one adds a point of power, the left one takes one.
        const int which = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
        const float pull = value / kAxisMax;
        if (!pad.triggerPulled[which] && pull >= kPressAt) {
            pad.triggerPulled[which] = true;
            used(n);
            if (!menuShown()) step({which ? KeyCommand::PowerUp : KeyCommand::PowerDown, true}, n);
        } else if (pad.triggerPulled[which] && pull < kReleaseAt) {
            pad.triggerPulled[which] = false;
        }
        return;
    }
    if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY) stick(n, pad, t);
}

void Controls::stick(int n, Pad& pad, double t) {
    const float x = std::clamp(pad.axes[SDL_CONTROLLER_AXIS_LEFTX] / kAxisMax, -1.f, 1.f);
    const float y = std::clamp(pad.axes[SDL_CONTROLLER_AXIS_LEFTY] / kAxisMax, -1.f, 1.f);
    const float push = std::min(1.f, std::hypot(x, y));
    const bool aiming = aim_.isHeld() && aimHolder_ == n;
    if (menuShown() && !aiming) {
        // In a menu the stick is a D-pad: a push moves the focus once, and it moves again only after the stick
        // came back towards the middle.
        std::optional<FocusMove> dir = pad.stickPush;
        if (push >= kPressAt)
            dir = std::fabs(x) > std::fabs(y) ? (x < 0 ? FocusMove::Left : FocusMove::Right)
                                              : (y < 0 ? FocusMove::Up : FocusMove::Down);
        else if (push < kReleaseAt)
            dir.reset();
        if (dir != pad.stickPush) {
            pad.stickPush = dir;
            if (dir && hooks_.keys.moveFocus) {
                used(n);
                hooks_.keys.moveFocus(*dir, false);
            }
        }
        pad.stickTrail.clear();
        return;
    }
    pad.stickPush.reset();
    if (push < kDeadZone) pad.stickRested = true;
    if (push < kDeadZone) {
        // Let go, the stick springs back to the middle in a few hundredths of a second, through smaller and
        // smaller pulls: the aim kept is the one it held before it was let go.
        if (aiming && !pad.stickTrail.empty()) {
            auto kept = pad.stickTrail.front().second;
            for (const auto& [when, aim] : pad.stickTrail)
                if (when <= t - kSpringBack) kept = aim;
            for (const TouchAction& touch : aim_.aimAt(kept.first, kept.second, std::nullopt)) send(touch);
        }
        pad.stickTrail.clear();
        return;
    }
    // The stick is the finger's offset from where the drag began: the shot goes the other way, as far as the
    // stick is pushed, past its dead zone, along a curve that gives the short pulls more of the stick's travel.
    const float reach = std::pow((push - kDeadZone) / (1 - kDeadZone), kStickCurve);
    const float power = kShortestStickDrag + (KeyAim::kMaxPower - kShortestStickDrag) * reach;
    const float degrees = static_cast<float>(std::atan2(y, -x) * 180.0 / std::numbers::pi);
    std::optional<KeyAimStart> start;
    if (!aim_.isHeld()) {
        if (!pad.stickRested) return;
        start = aimStartFor(n);
        if (!start) return;
        aimPlayer_ = start->player;
    } else if (!aiming && !padMayAim(n, aimPlayer_)) {
        return;
    }
    used(n);
    aimHolder_ = n;
    pad.stickRested = false;
    for (const TouchAction& touch : aim_.aimAt(degrees, power, start)) send(touch);
    pad.stickTrail.push_back({t, {degrees, power}});
    // Only the last moments matter for a spring back; the trail stays short however long the stick is held.
    while (pad.stickTrail.size() > 1 && pad.stickTrail[1].first <= t - 4 * kSpringBack)
        pad.stickTrail.erase(pad.stickTrail.begin());
    if (pad.stickTrail.size() > kLongestTrail) pad.stickTrail.erase(pad.stickTrail.begin());
}

std::vector<PadInfo> Controls::pads() const {
    std::vector<PadInfo> out;
    for (const auto& [n, pad] : pads_) {
        PadInfo info{n, std::nullopt, pad.layout};
        for (const auto& [player, owner] : owners_)
            if (owner == n) info.player = player;
        out.push_back(info);
    }
    return out;
}

std::optional<PadLayout> Controls::layoutInUse() const {
    if (lastPad_)
        if (auto it = pads_.find(*lastPad_); it != pads_.end()) return it->second.layout;
    if (!pads_.empty()) return pads_.begin()->second.layout;
    return lastLayout_;
}

void Controls::rumble(float strength, double seconds) {
    if (!rumbleOn_ || !sink_.rumble) return;
    for (const auto& [n, pad] : pads_) sink_.rumble(n, std::clamp(strength, 0.f, 1.f), seconds);
}

}  // namespace platform
