#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/CommandLine.h"
#include "platform/Pixmap.h"
#include "platform/Script.h"
#include "platform/internal/EventWait.h"
#include "platform/internal/FramePacer.h"
#include "platform/internal/GameClock.h"
#include "platform/internal/Controls.h"
#include "platform/internal/KeyAim.h"
#include "platform/internal/KeyInput.h"
#include "platform/internal/Letterbox.h"
#include "platform/internal/PageCanvas.h"
#include "platform/internal/PointerInput.h"
#include "platform/internal/QuitSignals.h"
#include "platform/internal/SceneRenderer.h"
#include "platform/internal/WindowSettings.h"

namespace platform {

class GamePads;
class PadWake;
class ScriptRecorder;
class Window;

// The window: the logical screen letterboxed into it, the game's time (real time that stops while the window
// cannot be seen), touches from the mouse, the fingers and the keys.
class WindowDriver {
public:
    WindowDriver(const Options& options, const GameHooks& hooks, ScriptRecorder& recorder);
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // Creates the window and its renderer; false (and a message on stderr) when there is no display.
    bool open();

    // The scale the pictures should be chosen for.
    int pictureScale() const { return render::pictureScaleFor(fit_.scale); }

    // Runs the game until it quits, playing the script on the game's time. Returns the exit status.
    int run(Window& root, const Script& script);

    // The loop of run() in its steps, for a driver whose host calls it back instead (the browser's page): begin
    // once; then, each time, the events that came, one turn of the game (script lines, timers, the frame), and
    // the sleep until the next thing is due; finish once at the end. takeEvents and turn say false for the end.
    struct Sleep {
        double from = 0;  // real seconds when the sleep began
        double ms = 0;    // how long it may last; 0 or less: not at all
    };
    void begin(Window& root, const Script& script);
    bool takeEvents(const SDL_Event* first);
    bool turn();
    Sleep nextSleep();
    void woke(const Sleep& sleep);
    int finish();
    // A page that holds at a script's screenshot lines: the game stops at the line's time, and `held` hears the
    // line's file name once that frame is on screen, until letGo().
    void holdAtScreenshots(std::function<void(const std::string& name)> held) {
        holdAtScreenshots_ = true;
        onHeld_ = std::move(held);
    }
    void letGo();
    // Pictures of another scale arrived: the scene is made anew, and the next frame drawn whole from them.
    void picturesChanged();
    // The host calls the turns at its display's own frames (a page's animation frames): a turn draws whatever
    // changed, without the pacer's grid, which the host's frames would fall either side of.
    void pacedByHost() { pacedByHost_ = true; }
    // The game's time now: real time less the stretches the window was away or the game held.
    double gameSeconds() const;

    SDL_Window* sdlWindow() const { return window_; }
    // Seconds of real time since launch; tests give a clock of their own to try the game's time on.
    void setRealClock(std::function<double()> clock) { realClock_ = std::move(clock); }
    bool isFullScreen() const;
    void setFullScreen(bool on);
    // The window's pixels as shown, letterbox and all.
    Pixmap readPixels(Window& root);

private:
    enum class Outcome { None, Redraw, Quit };

    void catchUp(double t);
    void holdAt(const std::string& name);

    bool noDisplay();
    // A handheld's small screen without a window manager, or under a console mode's compositor: the game starts
    // in full screen there.
    static bool handheld();
    // True when the renderer draws through OpenGL and that OpenGL is one of Mesa's software rasterisers.
    bool openGLOnProcessor() const;
    // Whether the machine has a graphics device (a DRM node) that OpenGL could draw on.
    static bool graphicsDevicePresent();
    void makeScene();
    void reportFirstFrame();
    void reportFrame();
    void makeCanvas();
    void layout();
    // Draws what changed and shows it; false when nothing changed and nothing was shown.
    bool draw(Window& root, bool full);
    void pointer(Window& root, const PointerEvent& event, double t);
    Outcome handle(Window& root, const SDL_Event& e, double t);
    void command(Window& root, KeyCommand c);
    std::unique_ptr<Controls> makeControls(Window& root);
    void followControls();
    void openPads();
    // The sleep follows the controllers plugged in now.
    void followPads();
    void send(Window& root, const TouchAction& touch, double t);
    void setIcon();
    // The window's place and size, kept while it is a window so that full screen does not overwrite them.
    void rememberPlacement();
    void keepTitleBarOnScreen();
    // Stops the game's clock and sound while the window is minimised or hidden, and starts them again.
    void followVisibility(Window& root);
    // A stall of the whole process (SIGSTOP and SIGCONT, a suspended machine, a swap storm) is time the game did
    // not see, as a minimise is: its clock stands still for it, so that the window, its recording and the
    // recording's replay run the same timer slots at the same times. `overrun` is how far the loop overran what
    // it meant to do (its sleep, or a turn of its work, which takes milliseconds); past kStall it was a stall.
    void noteStall(double overrun);
    static constexpr double kStall = 0.25;
    // Asks for the window to be shown, without waiting for it.
    void requestShow();
    // Asks again for a window that is hidden without being minimised, every kShowAgainAfter seconds.
    void keepShowing();
    // Minimised by the player: hidden after it was once shown, and on X11 iconified by the window manager.
    bool minimised() const;
    // A window just opened has the keyboard, but a window manager that takes charge of the window as it starts
    // itself (one started together with the game) leaves it without: a window that lacks it soon after it is
    // first shown asks the manager for it, once.
    void askForTheKeyboard();
    double realSeconds() const;
    static std::vector<SDL_Rect> usableDisplays();

    const Options& options_;
    const GameHooks& hooks_;
    ScriptRecorder& recorder_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<render::SceneRenderer> scene_;
#ifdef __EMSCRIPTEN__
    std::unique_ptr<PageCanvas> page_;
#endif
    SDL_Texture* canvas_ = nullptr;
    EventWait events_{nullptr};
    bool canvasFresh_ = true;
    bool software_ = false;
    bool vsync_ = false;
    render::Letterbox fit_;
    float pixelsPerWindowUnit_ = 1;
    int outW_ = 0, outH_ = 0;
    std::optional<long long> active_;
    // The pointer that the keys' drag holds the touch as, so that the mouse and fingers leave it alone.
    static constexpr long long kKeyboardPointer = -2;
    std::unique_ptr<Controls> controls_;
    std::unique_ptr<GamePads> pads_;
    std::unique_ptr<PadWake> padWake_;
    // What the last key asked of the loop (a quit, a frame).
    Outcome outcome_ = Outcome::None;
    GameClock clock_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::function<double()> realClock_;
    std::string settingsPath_;
    WindowPlacement placement_;
    std::optional<SDL_Point> fullSize_;
    std::optional<QuitSignals> signals_;
    bool shownOnce_ = false;
    // In full screen only because the screen is a handheld's (the file keeps what it had), until F11.
    bool handheldFullScreen_ = false;
    bool savedFullScreen_ = false;
    // When the window was last asked to show while it is hidden and not minimised, in real seconds.
    std::optional<double> showAskedAt_;
    static constexpr double kShowAgainAfter = 1.0;
    double shownAt_ = 0;  // real seconds
    bool focusAsked_ = false;
    static constexpr double kAskForTheKeyboardWithin = 5.0;
    // The loop's own state between its turns.
    Window* root_ = nullptr;
    const Script* script_ = nullptr;
    size_t nextEvent_ = 0;
    bool redraw_ = true;
    bool shownFirst_ = false;
    bool framePending_ = false;
    double busyFrom_ = 0;
    FramePacer pacer_{1.0 / 60};
    bool pacedByHost_ = false;
    bool holdAtScreenshots_ = false;
    bool held_ = false;
    bool heldUnshown_ = false;
    std::string heldName_;
    std::function<void(const std::string&)> onHeld_;  // the size the window had in full screen, until it is a window again
};

}  // namespace platform
