#include "platform/internal/WindowDriver.h"

#include "platform/Inbox.h"

#include <SDL_image.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/Audio.h"
#include "platform/Bundle.h"
#include "platform/Label.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/internal/Animation.h"
#include "platform/internal/GamePads.h"
#include "platform/internal/LargeBlocks.h"
#include "platform/internal/PadWake.h"
#include "platform/internal/PictureDecoder.h"
#include "platform/internal/QuietStderr.h"
#include "platform/internal/QuitSignals.h"
#include "platform/internal/ScriptPlayer.h"
#include "platform/internal/ScriptRecorder.h"
#include "platform/internal/Screenshot.h"
#include "platform/internal/WindowState.h"

namespace platform {

namespace {

// The system composes typed text (and shows its input method or on-screen keyboard) only while a box of the game
// takes it, so that letters elsewhere stay plain keys.
void followTyping(const Controls& controls) {
    const bool typing = controls.typing();
    if (typing == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (typing) SDL_StartTextInput();
    else SDL_StopTextInput();
}

}  // namespace

WindowDriver::WindowDriver(const Options& options, const GameHooks& hooks, ScriptRecorder& recorder)
    : options_(options), hooks_(hooks), recorder_(recorder) {}

WindowDriver::~WindowDriver() {
    setPostedWorkWaker(nullptr);
    controls_.reset();
    padWake_.reset();
    if (pads_) {
        pads_.reset();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    scene_.reset();
    if (canvas_) SDL_DestroyTexture(canvas_);
#ifdef __EMSCRIPTEN__
    // The page's canvas owns its renderer.
    if (page_) renderer_ = nullptr;
    page_.reset();
#endif
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool WindowDriver::open() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A click that gives the window the focus is a click like any other: SDL would drop it, and a window that
    // lost the focus as it came up (a window manager that starts together with the game leaves it unfocused)
    // would not answer the player's first click on a board.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The game catches the quit signals itself (QuitSignals), so that one that comes while the loop sleeps wakes
    // it at once.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    signals_.emplace();
    int videoStatus = 0;
    {
        QuietStderr quiet;
        videoStatus = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (videoStatus != 0) return noDisplay();
    // Without a display SDL settles on its offscreen driver, whose window nobody can see or touch: the game
    // would run on unseen for ever.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "offscreen") == 0) {
        SDL_SetError("only SDL's offscreen video driver started");
        return noDisplay();
    }
    // SDL's dummy driver, asked for by name (SDL_VIDEODRIVER=dummy), is no display either. The tests drive a real
    // window on it on purpose, and say so with KESTRIN_ALLOW_DUMMY_VIDEO=1.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "dummy") == 0) {
        const char* allow = std::getenv("KESTRIN_ALLOW_DUMMY_VIDEO");
        if (!allow || std::strcmp(allow, "1") != 0) {
            SDL_SetError("SDL_VIDEODRIVER=dummy shows nothing");
            return noDisplay();
        }
    }
    // With SDL's software renderer on X11 the window's pixels go straight to the display; by default SDL would
    // pass them through an OpenGL texture every frame, which on a software OpenGL costs more than the drawing.
    // Other systems may have no direct way, so they keep SDL's choice.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window opens as the player left it, unless the command line says otherwise.
#ifndef __EMSCRIPTEN__
    // A page's size is the tab's: it keeps no window.ini.
    settingsPath_ = windowSettingsPath();
#endif
    const std::optional<WindowPlacement> saved = loadWindowSettings(settingsPath_);
    const bool small = handheld();
    const StartWindow first = chooseStartWindow(options_, saved, usableDisplays(), small);
    savedFullScreen_ = saved && saved->fullscreen;
    handheldFullScreen_ = small && first.fullscreen && !options_.fullscreen && !savedFullScreen_;
    if (first.reducedScale)
        log("--scale %d does not fit the display: the window opens at --scale %d", options_.scale, first.reducedScale);
    // Made hidden and shown once it is ready, without waiting for the window manager (WindowState says why).
#ifdef __EMSCRIPTEN__
    // A page's canvas follows the tab's size in its own pixels (SDL's software frames are drawn at those).
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
#else
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
#endif
    if (first.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int x = first.position ? first.position->x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const int y = first.position ? first.position->y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    // Full screen is the window manager's to give; with none (a handheld's own session) the window is made the
    // size of the screen, at its corner, which is what full screen is there.
    SDL_Rect screen{};
    if (small && first.fullscreen && SDL_GetDisplayBounds(0, &screen) == 0)
        window_ = SDL_CreateWindow("Kestrin", screen.x, screen.y, screen.w, screen.h, flags | SDL_WINDOW_BORDERLESS);
    else
        window_ = SDL_CreateWindow("Kestrin", x, y, first.width, first.height, flags);
    if (!window_) return noDisplay();
    placement_.width = first.width;
    placement_.height = first.height;
    if (first.position) placement_.x = first.position->x, placement_.y = first.position->y;
    // Without a graphics device to render on, OpenGL could only be Mesa's rasteriser on the processor: the
    // software renderer is taken at once, without loading and starting OpenGL only to throw it away.
#ifdef __EMSCRIPTEN__
    // A page draws into pixels of its own at the tab's pixel ratio, with SDL's software renderer (PageCanvas).
    page_ = std::make_unique<PageCanvas>();
    if (!page_->open()) return noDisplay();
    renderer_ = page_->renderer();
#endif
    if (!renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !graphicsDevicePresent())
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // OpenGL drawn by Mesa on the processor spreads every frame over all its threads and costs several times
    // what SDL's own software renderer does, so that is used instead, unless a renderer was asked for.
    if (renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && openGLOnProcessor()) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return noDisplay();
    // Made only now: an OpenGL renderer makes the window anew, and the new one would not have it.
    SDL_SetWindowMinimumSize(window_, 240, 160);
    setIcon();
    keepTitleBarOnScreen();
    rememberPlacement();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    events_ = EventWait(window_, signals_->fd());
    // The network's messages wake SDL's own wait (off X11) with an event that means nothing else.
    setPostedWorkWaker([] {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    });
    makeScene();
    layout();
    requestShow();
    return true;
}

void WindowDriver::noteStall(double overrun) {
    if (overrun > kStall) clock_.skip(overrun);
}

void WindowDriver::requestShow() {
    if (!WindowState::showWithoutWaiting(window_)) SDL_ShowWindow(window_);
    showAskedAt_ = realSeconds();
}

bool WindowDriver::minimised() const {
    if (!shownOnce_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0) return false;
    return WindowState::minimised(window_).value_or(true);
}

void WindowDriver::keepShowing() {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if ((flags & SDL_WINDOW_SHOWN) && !shownOnce_) {
        shownOnce_ = true;
        shownAt_ = realSeconds();
        // Without a window manager nothing gives the window the keyboard: SDL's own showing would.
        if (!WindowState::windowManagerRunning(window_).value_or(true)) SDL_SetWindowInputFocus(window_);
    }
    // A window that is hidden but not minimised was never shown, or was taken off the screen by a window manager
    // that did not put it back: it is asked for again every so often, and the game goes on meanwhile.
    if ((flags & SDL_WINDOW_HIDDEN) == 0 || minimised()) {
        showAskedAt_.reset();
        return;
    }
    const double now = realSeconds();
    if (!showAskedAt_) showAskedAt_ = now;
    else if (now - *showAskedAt_ >= kShowAgainAfter) requestShow();
}

int WindowDriver::run(Window& root, const Script& script) {
    begin(root, script);
    for (;;) {
        if (!turn()) return finish();
        // Sleep until the next thing is due. An idle game waits here without using the processor. (On X11 the
        // sleep is the game's own, not SDL's: EventWait says why.)
        const Sleep sleep = nextSleep();
        SDL_Event e;
        bool got;
        if (sleep.ms <= 0) got = SDL_PollEvent(&e);
        else got = events_.next(e, static_cast<int>(std::min(sleep.ms, 1.0e6)) + 1);
        woke(sleep);
        if (!takeEvents(got ? &e : nullptr)) return finish();
    }
}

void WindowDriver::begin(Window& root, const Script& script) {
    root_ = &root;
    script_ = &script;
    controls_ = makeControls(root);
    busyFrom_ = realSeconds();
    nextEvent_ = 0;
    redraw_ = true;
    shownFirst_ = false;
    framePending_ = false;
    // Frames are shown at most once a refresh of the display (60 a second when it does not say): the arrow's
    // 80-per-second steps and every other timer still run on their own times in between, only drawing waits.
    int refresh = 0;
    if (SDL_DisplayMode mode{}; SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0)
        refresh = mode.refresh_rate;
    pacer_ = FramePacer(1.0 / (refresh > 0 ? refresh : 60));
}

// However the game ends, the recording ends with its quit and the window's place is kept for next time.
int WindowDriver::finish() {
    recorder_.quit(gameSeconds());
    // The window manager may have said how large its frame is only after the window's last move.
    rememberPlacement();
    saveWindowSettings(settingsPath_, placement_);
    return 0;
}

double WindowDriver::gameSeconds() const { return clock_.now(realSeconds()); }

// A frame or a blocking present may keep the loop a few milliseconds past a slot of the 80-per-second arrow timer;
// those slots still fire, so the game keeps its pace on any display, and runs every slot as the headless replay of
// its recording does. A stall is not in the game's time at all (noteStall).
void WindowDriver::catchUp(double t) { RunLoop::main().runUntil(t); }

bool WindowDriver::turn() {
    Window& root = *root_;
    const Script& script = *script_;
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT quit as closing the window does.
    if (QuitSignals::received() || quitRequested()) return false;
    keepShowing();
    double now = gameSeconds();
    if (options_.quitAfter && now >= *options_.quitAfter) {
        catchUp(*options_.quitAfter);
        return false;
    }
    // A script in a window plays on the game's time, as it would have been recorded. A page held at a screenshot
    // line shows the game at that line's time until it is let go.
    while (!held_ && nextEvent_ < script.events.size() && script.events[nextEvent_].time <= now) {
        const ScriptEvent& ev = script.events[nextEvent_++];
        catchUp(ev.time);
        if (!playScriptEvent(ev, root, pictureScale(), hooks_, recorder_)) return false;
        if (ev.kind == ScriptEvent::Kind::Screenshot && holdAtScreenshots_) {
            holdAt(ev.file);
            break;
        }
    }
    if (!held_) catchUp(now);
    // What the network handed over since the last pass (an online opponent's aim, shot or goodbye).
    runPosted();
    if (quitRequested()) return false;

    // Whatever woke the loop, the frame is drawn and shown only where its quads differ from the frame on screen,
    // or whole when the window asked for it: a timer or an event that changed nothing presents nothing.
    // A frame comes no sooner than its refresh; until then what changed waits for it. A window nobody can see draws
    // nothing, and its clock waits for it; a window not shown yet draws nothing either (its clock goes on), and its
    // first frame is drawn as it appears.
    if (clock_.isStopped() && !held_) {
        framePending_ = false;
    } else if (!shownOnce_) {
        framePending_ = false;
    } else if (redraw_ || pacedByHost_ || pacer_.due(now)) {
        const bool first = !shownFirst_;
        if (draw(root, redraw_)) {
            pacer_.shown(now);
            if (heldUnshown_) {
                heldUnshown_ = false;
                if (onHeld_) onHeld_(heldName_);
            }
        }
        shownFirst_ = true;
        redraw_ = false;
        framePending_ = false;
        if (first) {
            reportFirstFrame();
            // Only now is the sound device probed and the sounds decoded: nothing on the first frame needs them.
            Audio::startDeferred();
            Audio::closeSilentDevice();
            openPads();
            heap::mapLargeBlocksOnTheirOwn();
        }
    } else {
        framePending_ = true;
    }
    return true;
}

WindowDriver::Sleep WindowDriver::nextSleep() {
    RunLoop& loop = RunLoop::main();
    double wake = 1e18;
    const bool stopped = clock_.isStopped();
    if (auto d = loop.nextDeadline(); d && !stopped) wake = std::min(wake, *d);
    // With vsync the present paces the frames; the short floor only guards against a present that does not wait.
    // Only what is on screen asks for frames: a detached screen's animations wake nothing.
    if ((framePending_ || (scene_ && scene_->animating())) && !stopped) wake = std::min(wake, pacer_.next());
    // While the game stands still nothing of it comes due: only an event wakes the loop.
    if (nextEvent_ < script_->events.size() && !stopped) wake = std::min(wake, script_->events[nextEvent_].time);
    if (options_.quitAfter && !stopped) wake = std::min(wake, *options_.quitAfter);
    if (showAskedAt_ && !stopped) wake = std::min(wake, clock_.now(*showAskedAt_ + kShowAgainAfter));
    // A controller SDL must read by looking (one without a device file), or one just plugged in, is looked at often;
    // the others wake the sleep themselves. Even a stopped game hears its controllers.
    std::optional<double> padLook = padWake_ ? padWake_->longestSleep(realSeconds()) : std::nullopt;
    Sleep sleep;
    sleep.from = realSeconds();
    noteStall(sleep.from - busyFrom_);
    sleep.ms = (wake - gameSeconds()) * 1000.0;
    if (padLook) sleep.ms = std::min(sleep.ms, *padLook * 1000.0);
    return sleep;
}

void WindowDriver::woke(const Sleep& sleep) {
    busyFrom_ = realSeconds();
    noteStall(busyFrom_ - sleep.from - std::max(0.0, sleep.ms / 1000.0));
    if (padWake_) padWake_->drain(busyFrom_);
}

bool WindowDriver::takeEvents(const SDL_Event* first) {
    SDL_Event e{};
    bool got = first != nullptr;
    if (first) e = *first;
    else got = SDL_PollEvent(&e);
    while (got) {
        double t = gameSeconds();
        if (!held_) catchUp(t);
        switch (handle(*root_, e, t)) {
            case Outcome::Quit: return false;
            case Outcome::Redraw: redraw_ = true; break;
            case Outcome::None: break;
        }
        got = SDL_PollEvent(&e);
    }
    followTyping(*controls_);
    return true;
}

void WindowDriver::holdAt(const std::string& name) {
    held_ = true;
    heldUnshown_ = true;
    heldName_ = name;
    // The game stands at the line's own time (the loop ran to it and no further): the frame drawn next shows the
    // game as the screenshot has it, and the clock waits until the page lets it go.
    clock_.stop(realSeconds());
    redraw_ = true;
}

void WindowDriver::picturesChanged() {
    makeScene();
    redraw_ = true;
    canvasFresh_ = true;
}

void WindowDriver::letGo() {
    if (!held_) return;
    held_ = false;
    heldUnshown_ = false;
    clock_.resume(realSeconds());
}

// scripts/bench measures the time from starting the process to the first frame on screen: asked to by its
// environment, the game says when that frame was presented, on the system's wall clock.
void WindowDriver::reportFirstFrame() {
#ifdef __EMSCRIPTEN__
    // The page takes its loading words away and says when the home screen came.
    EM_ASM({
        if (Module.kestrinFirstFrame) Module.kestrinFirstFrame();
    });
#endif
    if (!std::getenv("KESTRIN_REPORT_FIRST_FRAME")) return;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(stderr, "first frame presented at %lld ns\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()));
}

// scripts/bench also measures how evenly a flight's frames come: asked to, the game says when each frame was
// presented, in the game's seconds (the script's time).
void WindowDriver::reportFrame() {
    static const bool wanted = std::getenv("KESTRIN_REPORT_FRAMES") != nullptr;
    if (wanted) std::fprintf(stderr, "frame presented at %.6f\n", clock_.now(realSeconds()));
}

void WindowDriver::makeScene() {
    scene_ = std::make_unique<render::SceneRenderer>(renderer_);
    scene_->setReleasesPictures(true);
    // Drawing into the window's own pixels, the renderer keeps the still parts of the world in their format.
#ifdef __EMSCRIPTEN__
    if (page_) {
        scene_->setLayerCaching(true, SDL_PIXELFORMAT_ABGR8888);
        return;
    }
#endif
    if (software_) scene_->setLayerCaching(true, SDL_GetWindowPixelFormat(window_));
}

bool WindowDriver::handheld() {
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(0, &display) != 0) return false;
    // Asked only of a small screen: a desktop's answer is known without a look at its window manager.
    if (std::max(display.w, display.h) > kHandheldWidth || std::min(display.w, display.h) > kHandheldHeight)
        return false;
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const bool gamescope = std::getenv("GAMESCOPE_WAYLAND_DISPLAY") != nullptr ||
                           (desktop && std::strcmp(desktop, "gamescope") == 0);
    return isHandheld(display, gamescope ? std::nullopt : WindowState::windowManagerOnTheDisplay(), gamescope);
}

bool WindowDriver::noDisplay() {
    std::fprintf(stderr,
                 "kestrin: there is no display to open a window on (%s).\n"
                 "Use --headless to run without a window.\n",
                 SDL_GetError());
    return false;
}

bool WindowDriver::graphicsDevicePresent() {
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::strcmp(soft, "0") != 0)
        return false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0 || entry.path().filename().string().rfind("card", 0) == 0)
            return true;
    return false;
}

double WindowDriver::realSeconds() const {
    if (realClock_) return realClock_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::vector<SDL_Rect> WindowDriver::usableDisplays() {
    std::vector<SDL_Rect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
        displays.push_back(r);
    }
    return displays;
}

void WindowDriver::setIcon() {
    if (hooks_.iconPicture.empty()) return;
    const std::optional<std::string> path = Bundle::resolve(hooks_.iconPicture);
    if (!path) return;
    // The icon is read as every picture is, by its signature and within a bound of its own: the window system takes
    // it whole, so an icon of thousands of pixels a side ends the window with an X error. One that does not do is
    // left out, said once, and the window keeps the window manager's own icon.
    std::string why;
    SDL_Surface* icon = picture::loadFile(*path, why, 0, 0, picture::kLargestIconSide);
    if (!icon) {
        log("window icon not used: %@ (%@)", *path, why);
        return;
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void WindowDriver::keepTitleBarOnScreen() {
    if (isFullScreen()) return;
    int top = 0;
    if (SDL_GetWindowBordersSize(window_, &top, nullptr, nullptr, nullptr) != 0) top = 0;
    SDL_Rect frame{};
    SDL_GetWindowPosition(window_, &frame.x, &frame.y);
    SDL_GetWindowSize(window_, &frame.w, &frame.h);
    const std::vector<SDL_Rect> displays = usableDisplays();
    if (!displays.empty() && !titleBarOnScreen(frame, top, displays))
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void WindowDriver::rememberPlacement() {
    // Full screen because the screen is a handheld's is no choice of the player's: the window is kept as it was.
    placement_.fullscreen = handheldFullScreen_ ? savedFullScreen_ : isFullScreen();
    // Full screen, minimised and maximised windows keep the size and place the window had before.
    if (isFullScreen() || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0 || minimised()) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // Just out of full screen the window may still report the full-screen size until the window manager has
    // put it back; that is not the size to keep.
    if (fullSize_ && fullSize_->x == w && fullSize_->y == h) return;
    fullSize_.reset();
    placement_.width = w;
    placement_.height = h;
    SDL_GetWindowPosition(window_, &x, &y);
    // SDL says where the window's own area is, but a new window is placed by its outer corner, title bar and
    // border included, as window managers place it: the corner is what is kept, or each run would open the
    // window lower by the height of its title bar. Without a window manager the two are the same.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    placement_.x = x - left;
    placement_.y = y - top;
}

bool WindowDriver::isFullScreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void WindowDriver::setFullScreen(bool on) {
    if (on == isFullScreen()) return;
    if (on) {
        rememberPlacement();
    } else {
        SDL_Point full{};
        SDL_GetWindowSize(window_, &full.x, &full.y);
        fullSize_ = full;
    }
    // Desktop full screen: the display keeps its mode, and the letterbox follows the new size.
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    handheldFullScreen_ = false;
    placement_.fullscreen = isFullScreen();
    layout();
}

void WindowDriver::askForTheKeyboard() {
    if (!shownOnce_ || focusAsked_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0) return;
    if (realSeconds() - shownAt_ > kAskForTheKeyboardWithin) {
        focusAsked_ = true;
    } else if (WindowState::windowManagerRunning(window_).value_or(false)) {
        SDL_RaiseWindow(window_);
        focusAsked_ = true;
    }
}

void WindowDriver::followVisibility(Window& root) {
    keepShowing();
    askForTheKeyboard();
    const bool unseen = minimised();
    if (unseen == clock_.isStopped()) return;
    if (unseen) {
        clock_.stop(realSeconds());
        Audio::setPaused(true);
        // A drag that the window took away with it fires nothing.
        if (active_) {
            active_.reset();
            controls_->touchCancelled();
            root.sendTouchCancelled();
        }
    } else {
        clock_.resume(realSeconds());
        Audio::setPaused(false);
    }
}

Pixmap WindowDriver::readPixels(Window& root) {
    Pixmap shot;
    if (outW_ <= 0 || outH_ <= 0) return shot;
    shot.width = outW_;
    shot.height = outH_;
    shot.pixels.assign(static_cast<size_t>(outW_) * outH_, 0x000000ffu);
    // The software renderer's pixels and the canvas hold the frame on screen; without either, the frame is
    // drawn again whole before it is read.
    const bool onCanvas = !software_ && canvas_ && SDL_SetRenderTarget(renderer_, canvas_) == 0;
    if (!software_ && !onCanvas) {
        const float ox = static_cast<float>(fit_.box.x), oy = static_cast<float>(fit_.box.y);
        scene_->drawIfChanged(root, fit_.scale, ox, oy, fit_.box, true);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // RGBA8888 is packed in a 32-bit word as 0xRRGGBBAA, which is the pixmap's order.
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA8888, shot.pixels.data(), outW_ * 4);
    if (onCanvas) SDL_SetRenderTarget(renderer_, nullptr);
    if (!software_ && !onCanvas) SDL_RenderPresent(renderer_);
    return shot;
}

bool WindowDriver::openGLOnProcessor() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGLRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(kGLRenderer));
    if (!name) return false;
    return std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "swrast");
}

// The canvas keeps the last frame, so that the next one redraws only what changed. SDL's software renderer
// draws into the window's own pixels, which it keeps between presents, so they are the canvas and only the
// changed areas are sent to the display. Other renderers draw into a target texture copied to the window;
// without render targets every frame is drawn whole straight into the window.
void WindowDriver::makeCanvas() {
    if (canvas_) SDL_DestroyTexture(canvas_);
    canvas_ = nullptr;
    canvasFresh_ = true;
    if (software_) return;
    if (SDL_RenderTargetSupported(renderer_) && outW_ > 0 && outH_ > 0) {
        canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outW_, outH_);
        if (canvas_) {
            SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(canvas_, SDL_ScaleModeNearest);
        }
    }
    canvasFresh_ = true;
}

void WindowDriver::layout() {
    int pw = 0, ph = 0;
#ifdef __EMSCRIPTEN__
    // A canvas set anew is cleared: its next frame is drawn whole.
    if (page_ && page_->follow(pw, ph)) canvasFresh_ = true;
    if (!page_) SDL_GetRendererOutputSize(renderer_, &pw, &ph);
#else
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
#endif
    const bool resized = pw != outW_ || ph != outH_ || (!canvas_ && !software_);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    pixelsPerWindowUnit_ = ww > 0 ? static_cast<float>(pw) / ww : 1.f;
    outW_ = pw;
    outH_ = ph;
    fit_ = render::fitScreen(pw, ph);
    if (resized) makeCanvas();
}

// Draws the frame, if it changed: piecewise into the canvas, which then fills the window, or whole when `full`
// (the window was exposed, resized or reset) or without a canvas.
bool WindowDriver::draw(Window& root, bool full) {
    const float ox = static_cast<float>(fit_.box.x), oy = static_cast<float>(fit_.box.y);
    if (software_) {
        if (!scene_->drawIncremental(root, fit_.scale, ox, oy, fit_.box, full || canvasFresh_)) return false;
        canvasFresh_ = false;
        SDL_RenderFlush(renderer_);
        const auto& rects = scene_->dirtyRects();
        int status = 0;
#ifdef __EMSCRIPTEN__
        if (page_) page_->present(rects, scene_->lastDrawWasFull());
        else
#endif
        if (scene_->lastDrawWasFull()) status = SDL_UpdateWindowSurface(window_);
        else status = SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        // A window whose pixels SDL has just replaced takes the ordinary present, and the next frame is drawn
        // whole into the new pixels.
        if (status != 0) {
            SDL_RenderPresent(renderer_);
            canvasFresh_ = true;
        }
        reportFrame();
        // The frame is out; before the next one, the tiles a travelling camera is heading for.
        scene_->workAhead();
        return true;
    }
    if (canvas_ && SDL_SetRenderTarget(renderer_, canvas_) == 0) {
        const bool drawn = scene_->drawIncremental(root, fit_.scale, ox, oy, fit_.box, full || canvasFresh_);
        SDL_SetRenderTarget(renderer_, nullptr);
        if (!drawn) return false;
        canvasFresh_ = false;
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, canvas_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        reportFrame();
        return true;
    }
    // Nothing is clipped inside the screen, but the black bars beside it stay black.
    if (!scene_->drawIfChanged(root, fit_.scale, ox, oy, fit_.box, full)) return false;
    SDL_RenderPresent(renderer_);
    reportFrame();
    return true;
}

void WindowDriver::pointer(Window& root, const PointerEvent& event, double t) {
    // A press of the mouse or a finger hides the menus' focus, as a script's touch does.
    if (event.kind == PointerEvent::Kind::Down && (!active_ || *active_ != kKeyboardPointer)) controls_->pointerUsed();
    const PointerStep step = translatePointer(event, fit_, active_);
    active_ = step.active;
    if (!step.touch) return;
    send(root, *step.touch, t);
}

void WindowDriver::send(Window& root, const TouchAction& touch, double t) {
    const Point p = touch.point;
    switch (touch.kind) {
        case TouchAction::Kind::Began:
            recorder_.touch(t, "down", p);
            root.sendTouchBegan(p);
            break;
        case TouchAction::Kind::Moved:
            recorder_.touch(t, "move", p);
            root.sendTouchMoved(p);
            break;
        case TouchAction::Kind::Ended:
            recorder_.touch(t, "up", p);
            root.sendTouchEnded(p);
            break;
    }
}


namespace {

// A line at the bottom of the screen for a couple of seconds, lettered as the aim readouts are so that it reads
// over anything: what became of an F12 screenshot, which the player would otherwise learn only from the log.
class Toast : public Label {
public:
    using Label::Label;
};

constexpr double kToastSeconds = 2.0;

// True when there was one to take away.
bool removeToast(Window& root) {
    const auto views = root.subviews();
    bool removed = false;
    for (const View::Ptr& view : views)
        if (dynamic_cast<Toast*>(view.get())) {
            view->removeFromSuperview();
            removed = true;
        }
    return removed;
}

void showToast(Window& root, const std::string& text) {
    removeToast(root);
    // Just above the health bars, which run along the bottom edge in a match.
    auto toast = std::make_shared<Toast>(Rect(10, 268, 460, 22));
    toast->setFont("Marker Felt-Wide", 13);
    toast->setTextColor(Color{1, 0.984f, 0.91f, 1});
    toast->setOutlineColor(Color{0.18f, 0.125f, 0.094f, 1});
    toast->setOutlineWidth(1);
    toast->setTextAlignment(TextAlignment::Center);
    toast->setBackgroundColor(Color::clear());
    // It is no part of the game: touches go through it to what lies below.
    toast->setUserInteractionEnabled(false);
    toast->setText(text);
    root.addSubview(toast);
    std::weak_ptr<Toast> weak = toast;
    Timer::scheduled(kToastSeconds, std::weak_ptr<const void>(weak), [weak](Timer&) {
        if (auto shown = weak.lock()) shown->removeFromSuperview();
    });
}

}  // namespace

// The driver's own commands from the keys: the window's full screen, its screenshot, the quit. Every key that
// touches the game goes through the controls, as touches of the window's, and is recorded as the key it was.
void WindowDriver::command(Window& root, KeyCommand c) {
    switch (c) {
        case KeyCommand::Quit:
            // A page ends with its tab, not with a key.
            if (canQuit()) outcome_ = Outcome::Quit;
            return;
        case KeyCommand::ToggleFullScreen: setFullScreen(!isFullScreen()); break;
        case KeyCommand::Screenshot: {
            // The picture is of the game alone, without the line about the last one: that is taken off the
            // screen first.
            if (removeToast(root)) draw(root, false);
            std::string why;
            const std::string saved = saveScreenshot(readPixels(root), picturesFolder(), std::time(nullptr), &why);
#ifdef __EMSCRIPTEN__
            // A page's files are its own: the browser downloads the picture to the player's.
            if (!saved.empty()) {
                EM_ASM({
                    if (Module.kestrinDownload) Module.kestrinDownload(UTF8ToString($0));
                }, saved.c_str());
            }
#endif
            showToast(root, saved.empty() ? "Screenshot not saved: " + why
                                          : "Screenshot saved as " + std::filesystem::path(saved).filename().string());
            break;
        }
        default: break;
    }
    if (outcome_ != Outcome::Quit) outcome_ = Outcome::Redraw;
}

std::unique_ptr<Controls> WindowDriver::makeControls(Window& root) {
    Controls::Sink sink = Controls::windowSink(root);
    // The keys and pads start no drag while the mouse or a finger holds the touch.
    sink.pointerHolds = [this] { return active_ && *active_ != kKeyboardPointer; };
    sink.command = [this, &root](KeyCommand c) { command(root, c); };
    sink.rumble = [this](int pad, float strength, double seconds) {
        if (pads_) pads_->rumble(pad, strength, seconds);
    };
    auto controls = std::make_unique<Controls>(hooks_, std::move(sink), &recorder_);
    controls->setRumble(!options_.noRumble);
    return controls;
}

// The controllers are read once the first frame is out: looking for them is no part of a quick start. SDL
// then says which are plugged in, as if they had just been.
void WindowDriver::openPads() {
    if (pads_ || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    pads_ = std::make_unique<GamePads>();
    padWake_ = std::make_unique<PadWake>();
    followPads();
}

void WindowDriver::followPads() {
    if (!padWake_) return;
    padWake_->follow(pads_->devicePaths());
    events_.setDeviceFds(padWake_->fds());
}

// The keys' and pads' drag holds the window's one touch as a pointer of its own, so that the mouse and the
// fingers leave it alone while it is down.
void WindowDriver::followControls() {
    if (controls_->holdsTouch()) active_ = kKeyboardPointer;
    else if (active_ == kKeyboardPointer) active_.reset();
}

WindowDriver::Outcome WindowDriver::handle(Window& root, const SDL_Event& e, double t) {
    switch (e.type) {
        case SDL_QUIT:
            return Outcome::Quit;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return Outcome::Quit;
            followVisibility(root);
            if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                rememberPlacement();
            // A window moved to a display of another density changes its pixels without changing its size.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED ||
                e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                layout();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                return Outcome::Redraw;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && active_) {
                active_.reset();
                controls_->touchCancelled();
                root.sendTouchCancelled();
            }
            return Outcome::None;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            makeScene();
            // The canvas's pixels are lost with the targets.
            makeCanvas();
            return Outcome::Redraw;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (auto press = keyPressFrom(e)) {
                outcome_ = Outcome::None;
                controls_->key(*press, press->down, t);
                followControls();
                return outcome_;
            }
            return Outcome::None;
        case SDL_TEXTINPUT:
            controls_->text(e.text.text, t);
            followTyping(*controls_);
            return Outcome::None;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            if (pads_)
                if (auto pad = pads_->translate(e)) {
                    controls_->pad(*pad, t);
                    followControls();
                    if (pad->kind == PadEvent::Kind::Add || pad->kind == PadEvent::Kind::Remove) followPads();
                }
            return Outcome::None;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (auto p = pointerEventFrom(e, pixelsPerWindowUnit_, outW_, outH_)) pointer(root, *p, t);
            return Outcome::None;
        default:
            return Outcome::None;
    }
}

}  // namespace platform
