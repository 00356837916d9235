#include "platform/App.h"
#include "platform/QuietStderr.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/AudioPlayer.h"
#include "platform/Image.h"
#include "platform/RendererInternal.h"
#include "platform/RunLoop.h"
#include "platform/Support.h"

namespace platform {

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Whole decimal numbers only: no sign, no spaces, no trailing text.
bool parseUnsigned(const std::string& s, unsigned long long& out) {
    if (s.empty() || s.size() > 20 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

bool parseNumber(const std::string& s, double& out) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

std::string fmt(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// The shortest text that reads back as exactly this number, so that a recorded touch replays at the very time
// and point it had: a drag a hundredth of a point off aims the arrow differently, and a touch a ten-thousandth
// of a second late can fall after a timer it came before.
template <class T>
std::string exact(T v) {
    char buf[64];
    auto [end, error] = std::to_chars(buf, buf + sizeof buf, v);
    return error == std::errc() ? std::string(buf, end) : fmt(v);
}

}  // namespace

std::string usageText() {
    return "usage: kestrin [options]\n"
           "  --headless            run without a window or sound, on virtual time, as fast as it goes\n"
           "  --script FILE         play the touches and commands of FILE\n"
           "  --record FILE         write this run's touches to FILE as a script that --script plays back\n"
           "  --quit-after SECONDS  quit at that time from launch (virtual time when headless)\n"
           "  --seed N              seed the random numbers (otherwise taken from the clock)\n"
           "  --scale N             window size, or screenshot size when headless, as N times 480 x 320 (1 to 6)\n"
           "  --fullscreen          fill the screen\n"
           "  --mute                play no sound\n"
           "  --data DIR            load pictures and sounds from DIR\n"
           "  --help                print this help and exit (also -h)\n"
           "  --version             print the version and exit (also -V)\n";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    auto fail = [&result](const std::string& message) {
        result.exitStatus = 2;
        result.output = "kestrin: " + message + "\nTry 'kestrin --help' for the options.\n";
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            if (size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto flag = [&](bool& field) {
            if (inlineValue) return false;
            field = true;
            return true;
        };
        // The value of an option: after '=' or the next argument.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if ((arg == "--help" || arg == "-h") && !inlineValue) {
            result.exitStatus = 0;
            result.output = usageText();
            return result;
        } else if ((arg == "--version" || arg == "-V") && !inlineValue) {
            result.exitStatus = 0;
            result.output = std::string("kestrin ") + KESTRIN_VERSION + "\n";
            return result;
        } else if (arg == "--headless" || arg == "--fullscreen" || arg == "--mute") {
            bool& field = arg == "--headless"     ? result.options.headless
                          : arg == "--fullscreen" ? result.options.fullscreen
                                                  : result.options.mute;
            if (!flag(field)) return fail(arg + " takes no value");
        } else if (arg == "--script" || arg == "--record" || arg == "--data") {
            if (!value(v) || v.empty()) return fail(arg + " needs a file name");
            if (arg == "--script") result.options.script = v;
            else if (arg == "--record") result.options.record = v;
            else result.options.dataDir = v;
        } else if (arg == "--quit-after") {
            double t = 0;
            if (!value(v)) return fail("--quit-after needs a number of seconds");
            if (!parseNumber(v, t)) return fail("--quit-after: '" + v + "' is not a number of seconds");
            if (t < 0) return fail("--quit-after: '" + v + "' is negative");
            result.options.quitAfter = t;
        } else if (arg == "--seed") {
            unsigned long long n = 0;
            if (!value(v)) return fail("--seed needs a number");
            if (!parseUnsigned(v, n)) return fail("--seed: '" + v + "' is not a whole number of zero or more");
            result.options.seed = n;
        } else if (arg == "--scale") {
            unsigned long long n = 0;
            if (!value(v)) return fail("--scale needs a number from 1 to 6");
            if (!parseUnsigned(v, n)) return fail("--scale: '" + v + "' is not a whole number");
            if (n < 1 || n > 6) return fail("--scale: " + v + " is out of range (1 to 6)");
            result.options.scale = static_cast<int>(n);
        } else if (arg.rfind("-", 0) == 0) {
            return fail("unknown option '" + args[i] + "'");
        } else {
            return fail("unexpected argument '" + arg + "'");
        }
    }
    return result;
}

std::optional<Script> parseScript(const std::string& text, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool seenContent = false;
    double lastTime = 0;
    auto fail = [&](const std::string& what) -> std::optional<Script> {
        error = "script:" + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        std::vector<std::string> w = words(line);
        if (w[0] == "seed") {
            if (seenContent) return fail("'seed' may only be the first line");
            unsigned long long n = 0;
            if (w.size() != 2 || !parseUnsigned(w[1], n)) return fail("'seed' needs one whole number");
            script.seed = n;
            seenContent = true;
            continue;
        }
        seenContent = true;
        ScriptEvent ev;
        ev.line = lineNo;
        if (!parseNumber(w[0], ev.time)) return fail("'" + w[0] + "' is not a time in seconds");
        if (ev.time < 0) return fail("the time " + w[0] + " is negative");
        if (ev.time < lastTime) return fail("the time " + w[0] + " is earlier than the line before");
        if (w.size() < 2) return fail("a command is missing after the time");
        const std::string& cmd = w[1];
        if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "tap") {
            ev.kind = cmd == "down"   ? ScriptEvent::Kind::Down
                      : cmd == "move" ? ScriptEvent::Kind::Move
                      : cmd == "up"   ? ScriptEvent::Kind::Up
                                      : ScriptEvent::Kind::Tap;
            double x = 0, y = 0;
            if (w.size() != 4 || !parseNumber(w[2], x) || !parseNumber(w[3], y))
                return fail("'" + cmd + "' needs two numbers, x and y");
            ev.point = {static_cast<float>(x), static_cast<float>(y)};
        } else if (cmd == "state" || cmd == "quit") {
            ev.kind = cmd == "state" ? ScriptEvent::Kind::State : ScriptEvent::Kind::Quit;
            if (w.size() != 2) return fail("'" + cmd + "' takes nothing after it");
        } else if (cmd == "screenshot") {
            ev.kind = ScriptEvent::Kind::Screenshot;
            // The file name is the rest of the line, so that it may hold spaces.
            size_t at = line.find("screenshot") + std::string("screenshot").size();
            ev.file = trim(line.substr(at));
            if (ev.file.empty()) return fail("'screenshot' needs a file name");
        } else {
            return fail("unknown command '" + cmd + "'");
        }
        lastTime = ev.time;
        script.events.push_back(std::move(ev));
    }
    return script;
}

namespace {

// Writes the touches of a run as script lines, flushed one by one so that a run that is killed still leaves a
// usable script.
class Recorder {
public:
    bool open(const std::string& path, unsigned long long seed) {
        file_ = std::fopen(path.c_str(), "w");
        if (!file_) return false;
        std::fprintf(file_, "seed %llu\n", seed);
        std::fflush(file_);
        return true;
    }
    ~Recorder() {
        if (file_) std::fclose(file_);
    }
    void touch(double t, const char* kind, Point p) {
        if (!file_) return;
        std::fprintf(file_, "%s %s %s %s\n", exact(t).c_str(), kind, exact(p.x).c_str(), exact(p.y).c_str());
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
};

// The folders the pictures and sounds are looked for in, in order. First the installed copy: the install
// layout puts it at a fixed path from the binary's own folder, so an installed game, wherever its prefix
// was moved to, takes its own copy. Then the build tree's, so that a game run from the build needs no
// install.
std::vector<std::string> resourceFolderCandidates(const std::string& exeDir) {
    std::vector<std::string> folders;
    if (!exeDir.empty())
        folders.push_back((std::filesystem::path(exeDir) / KESTRIN_RESOURCES_FROM_BINDIR).lexically_normal().string());
    folders.push_back(KESTRIN_RESOURCE_DIR);
    return folders;
}

// --data wins over both; otherwise the first candidate that is a folder, if any.
std::optional<std::string> resourceFolder(const Options& options, const std::vector<std::string>& candidates) {
    if (options.dataDir) return *options.dataDir;
    std::error_code ec;
    for (const std::string& folder : candidates)
        if (std::filesystem::is_directory(folder, ec)) return folder;
    return std::nullopt;
}

// The folder of the running binary, with every symbolic link resolved, so that a link to the game (in
// ~/bin, say) still finds the resources of the prefix it was installed into. Empty when unknown.
std::string executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    return exe.parent_path().string();
}

void printState(const GameHooks& hooks) {
    std::string json = hooks.stateJson ? hooks.stateJson() : "{\"time\": " + fmt(RunLoop::main().now()) + "}";
    std::fputs(("state " + json + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void takeScreenshot(const Window& window, int scale, const std::string& path) {
    Pixmap shot = renderOffscreen(window, scale);
    if (!shot.savePNG(path)) log("screenshot: cannot write %@", path);
}

// Plays one script line on the window; false for a quit line. The script's touches are touches of this run
// too, and go into the recording.
bool playScriptEvent(const ScriptEvent& ev, Window& window, int screenshotScale, const GameHooks& hooks,
                     Recorder& recorder) {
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
            recorder.touch(ev.time, "tap", ev.point);
            window.sendTouchBegan(ev.point);
            window.sendTouchEnded(ev.point);
            break;
        case ScriptEvent::Kind::State: printState(hooks); break;
        case ScriptEvent::Kind::Screenshot: takeScreenshot(window, screenshotScale, ev.file); break;
        case ScriptEvent::Kind::Quit: return false;
    }
    return true;
}

int runHeadless(const Options& options, const Script& script, Window& window, const GameHooks& hooks,
                Recorder& recorder) {
    RunLoop& loop = RunLoop::main();
    const int shotScale = options.scale > 0 ? options.scale : 1;
    for (const ScriptEvent& ev : script.events) {
        if (options.quitAfter && ev.time > *options.quitAfter) break;
        // Virtual time passes as if the game had waited on time: every slot of every timer fires on the way.
        loop.runUntil(ev.time);
        if (!playScriptEvent(ev, window, shotScale, hooks, recorder)) return 0;
    }
    if (options.quitAfter) loop.runUntil(*options.quitAfter);
    return 0;
}

// The window: the logical screen letterboxed into it, real time, touches from the mouse and fingers.
class WindowDriver {
public:
    WindowDriver(const Options& options, const GameHooks& hooks, Recorder& recorder)
        : options_(options), hooks_(hooks), recorder_(recorder) {}
    ~WindowDriver() {
        scene_.reset();
        if (canvas_) SDL_DestroyTexture(canvas_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }

    // Creates the window and its renderer; false (and a message on stderr) when there is no display.
    bool open() {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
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
        // With SDL's software renderer on X11 the window's pixels go straight to the display; by default SDL would
        // pass them through an OpenGL texture every frame, which on a software OpenGL costs more than the drawing.
        // Other systems may have no direct way, so they keep SDL's choice.
        if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        int k = options_.scale;
        if (k <= 0) {
            SDL_Rect usable{0, 0, 480, 320};
            if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
            k = render::firstWindowScale(usable.w, usable.h);
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("Kestrin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 480 * k, 320 * k, flags);
        if (!window_) return noDisplay();
        SDL_SetWindowMinimumSize(window_, 240, 160);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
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
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        scene_ = std::make_unique<render::SceneRenderer>(renderer_);
        layout();
        return true;
    }

    // The scale the pictures should be chosen for.
    int pictureScale() const { return render::pictureScaleFor(fit_.scale); }

    int run(Window& root, const Script& script) {
        RunLoop& loop = RunLoop::main();
        const auto start = std::chrono::steady_clock::now();
        auto seconds = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        // A frame or a blocking present may keep the loop a few milliseconds past a slot of the 80-per-second
        // arrow timer; those slots still fire, so the game keeps its pace on any display. After a long stall
        // (a suspended laptop) the missed slots are skipped instead, as a late timer's are.
        auto catchUp = [&loop](double t) {
            if (t - loop.now() <= 0.25) loop.runUntil(t);
            else loop.advanceTo(t);
        };
        size_t nextEvent = 0;
        bool redraw = true;
        uint64_t drawnSignature = 0;
        double lastFrame = -1;
        for (;;) {
            double now = seconds();
            if (options_.quitAfter && now >= *options_.quitAfter) {
                catchUp(*options_.quitAfter);
                return 0;
            }
            // A script in a window plays on real time, as it would have been recorded.
            while (nextEvent < script.events.size() && script.events[nextEvent].time <= now) {
                const ScriptEvent& ev = script.events[nextEvent++];
                catchUp(ev.time);
                if (!scripted(root, ev)) return 0;
            }
            catchUp(now);

            // The view layer keeps needsDisplay() set while any animation runs, so this also draws every frame
            // of a glide.
            const bool animating = View::needsDisplay();
            if (redraw || animating) {
                const uint64_t signature = render::treeSignature(root);
                if (redraw || signature != drawnSignature) {
                    draw(root, redraw);
                    drawnSignature = signature;
                }
                View::clearNeedsDisplay();
                redraw = false;
                lastFrame = seconds();
            }

            // Sleep until the next thing is due: an event, a timer, the next frame of an animation, the next
            // script line or the quit time. An idle game waits here without using the processor.
            double wake = 1e18;
            if (auto d = loop.nextDeadline()) wake = std::min(wake, *d);
            // With vsync the present paces the frames; the short floor only guards against a present that does
            // not wait.
            if (animating) wake = std::min(wake, lastFrame + (vsync_ ? 1.0 / 240 : 1.0 / 60));
            if (nextEvent < script.events.size()) wake = std::min(wake, script.events[nextEvent].time);
            if (options_.quitAfter) wake = std::min(wake, *options_.quitAfter);
            double waitMs = (wake - seconds()) * 1000.0;
            SDL_Event e;
            bool got;
            if (waitMs <= 0) got = SDL_PollEvent(&e);
            else got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min(waitMs, 1.0e6)) + 1);
            while (got) {
                double t = seconds();
                catchUp(t);
                switch (handle(root, e, t)) {
                    case Outcome::Quit: return 0;
                    case Outcome::Redraw: redraw = true; break;
                    case Outcome::None: break;
                }
                got = SDL_PollEvent(&e);
            }
        }
    }

private:
    enum class Outcome { None, Redraw, Quit };

    bool noDisplay() {
        std::fprintf(stderr,
                     "kestrin: there is no display to open a window on (%s).\n"
                     "Use --headless to run without a window.\n",
                     SDL_GetError());
        return false;
    }

    // True when the renderer draws through OpenGL and that OpenGL is one of Mesa's software rasterisers.
    bool openGLOnProcessor() const {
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
    void makeCanvas() {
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

    void layout() {
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
        const bool resized = pw != outW_ || ph != outH_ || (!canvas_ && !software_);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        pixelsPerWindowUnit_ = ww > 0 ? static_cast<float>(pw) / ww : 1.f;
        outW_ = pw;
        outH_ = ph;
        fit_ = render::fitScreen(pw, ph);
        if (resized) makeCanvas();
    }

    // Draws the frame: piecewise into the canvas, which then fills the window, or whole when `full` (the window
    // was exposed, resized or reset) or without a canvas.
    void draw(Window& root, bool full) {
        if (software_) {
            scene_->drawIncremental(root, fit_.scale, static_cast<float>(fit_.box.x), static_cast<float>(fit_.box.y),
                                    fit_.box, full || canvasFresh_);
            canvasFresh_ = false;
            SDL_RenderFlush(renderer_);
            const auto& rects = scene_->dirtyRects();
            int status = 0;
            if (scene_->lastDrawWasFull()) status = SDL_UpdateWindowSurface(window_);
            else if (!rects.empty())
                status = SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
            // A window whose pixels SDL has just replaced takes the ordinary present, and the next frame is drawn
            // whole into the new pixels.
            if (status != 0) {
                SDL_RenderPresent(renderer_);
                canvasFresh_ = true;
            }
            View::clearNeedsDisplay();
            return;
        }
        if (canvas_ && SDL_SetRenderTarget(renderer_, canvas_) == 0) {
            scene_->drawIncremental(root, fit_.scale, static_cast<float>(fit_.box.x), static_cast<float>(fit_.box.y),
                                    fit_.box, full || canvasFresh_);
            canvasFresh_ = false;
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_RenderCopy(renderer_, canvas_, nullptr, nullptr);
            SDL_RenderPresent(renderer_);
            View::clearNeedsDisplay();
            return;
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        // Nothing is clipped inside the screen, but the black bars beside it stay black.
        SDL_RenderSetClipRect(renderer_, &fit_.box);
        scene_->draw(root, fit_.scale, static_cast<float>(fit_.box.x), static_cast<float>(fit_.box.y), fit_.box);
        SDL_RenderPresent(renderer_);
        View::clearNeedsDisplay();
    }

    Point toScreenUnclamped(float px, float py) const {
        return {(px - fit_.box.x) / fit_.scale, (py - fit_.box.y) / fit_.scale};
    }

    // One pointer at a time: the mouse (-1) or one finger.
    void began(Window& root, long long pointer, float px, float py, double t) {
        if (active_) return;
        auto p = fit_.toScreen(px, py);
        if (!p) return;
        active_ = pointer;
        recorder_.touch(t, "down", *p);
        root.sendTouchBegan(*p);
    }
    void moved(Window& root, long long pointer, float px, float py, double t) {
        if (active_ != pointer) return;
        Point p = toScreenUnclamped(px, py);
        recorder_.touch(t, "move", p);
        root.sendTouchMoved(p);
    }
    void ended(Window& root, long long pointer, float px, float py, double t) {
        if (active_ != pointer) return;
        active_.reset();
        Point p = toScreenUnclamped(px, py);
        recorder_.touch(t, "up", p);
        root.sendTouchEnded(p);
    }

    Outcome handle(Window& root, const SDL_Event& e, double t) {
        const float k = pixelsPerWindowUnit_;
        switch (e.type) {
            case SDL_QUIT:
                return Outcome::Quit;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) return Outcome::Quit;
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
                    root.sendTouchCancelled();
                }
                return Outcome::None;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                scene_ = std::make_unique<render::SceneRenderer>(renderer_);
                // The canvas's pixels are lost with the targets.
                makeCanvas();
                return Outcome::Redraw;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    began(root, -1, e.button.x * k, e.button.y * k, t);
                return Outcome::None;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                    moved(root, -1, e.motion.x * k, e.motion.y * k, t);
                return Outcome::None;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    ended(root, -1, e.button.x * k, e.button.y * k, t);
                return Outcome::None;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions come normalised to the window.
                float px = e.tfinger.x * outW_, py = e.tfinger.y * outH_;
                long long id = static_cast<long long>(e.tfinger.fingerId) & 0x7fffffffffffffffLL;
                if (e.type == SDL_FINGERDOWN) began(root, id, px, py, t);
                else if (e.type == SDL_FINGERMOTION) moved(root, id, px, py, t);
                else ended(root, id, px, py, t);
                return Outcome::None;
            }
            default:
                return Outcome::None;
        }
    }

    // Plays one script line in the window. False for a quit line.
    bool scripted(Window& root, const ScriptEvent& ev) {
        return playScriptEvent(ev, root, pictureScale(), hooks_, recorder_);
    }

    const Options& options_;
    const GameHooks& hooks_;
    Recorder& recorder_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<render::SceneRenderer> scene_;
    SDL_Texture* canvas_ = nullptr;
    bool canvasFresh_ = true;
    bool software_ = false;
    bool vsync_ = false;
    render::Letterbox fit_;
    float pixelsPerWindowUnit_ = 1;
    int outW_ = 0, outH_ = 0;
    std::optional<long long> active_;
};

}  // namespace

namespace render {

std::optional<Point> Letterbox::toScreen(float px, float py) const {
    Point p{(px - box.x) / scale, (py - box.y) / scale};
    if (p.x < 0 || p.y < 0 || p.x >= Window::kWidth || p.y >= Window::kHeight) return std::nullopt;
    return p;
}

Letterbox fitScreen(int pixelWidth, int pixelHeight) {
    Letterbox l;
    l.scale = std::max(0.01f, std::min(pixelWidth / Window::kWidth, pixelHeight / Window::kHeight));
    l.box.w = static_cast<int>(std::lround(Window::kWidth * l.scale));
    l.box.h = static_cast<int>(std::lround(Window::kHeight * l.scale));
    l.box.x = (pixelWidth - l.box.w) / 2;
    l.box.y = (pixelHeight - l.box.h) / 2;
    return l;
}

int pictureScaleFor(float pixelsPerPoint) {
    return std::clamp(static_cast<int>(std::ceil(pixelsPerPoint - 0.01f)), 1, 3);
}

int firstWindowScale(int usableWidth, int usableHeight) {
    int k = 1;
    while (Window::kWidth * (k + 1) <= usableWidth * 0.85 && Window::kHeight * (k + 1) <= usableHeight * 0.85) ++k;
    return k;
}

}  // namespace render

int runApplication(const Options& options, const GameHooks& hooks) {
    // Everything that can be wrong with the input is found before anything starts.
    Script script;
    if (options.script) {
        std::ifstream in(*options.script, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kestrin: cannot read the script '%s'\n", options.script->c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto parsed = parseScript(text.str(), error);
        if (!parsed) {
            std::fprintf(stderr, "kestrin: %s: %s\n", options.script->c_str(), error.c_str());
            return 2;
        }
        script = std::move(*parsed);
    }
    const std::vector<std::string> candidates = resourceFolderCandidates(executableDir());
    std::optional<std::string> data = resourceFolder(options, candidates);
    if (!data) {
        // An install that lost its resources: say where they were looked for, so that whoever installed the
        // game can see what is missing. A player who started it from a menu has no terminal, so a window
        // shows the same text too, if a display lets it.
        std::string message = "The game's pictures and sounds were not found. Looked in:\n";
        for (const std::string& folder : candidates) message += "  " + folder + "\n";
        message += "Reinstall the game, or name the folder with --data DIR.";
        std::fprintf(stderr, "kestrin: %s\n", message.c_str());
        if (!options.headless) {
            QuietStderr quiet;
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Kestrin", message.c_str(), nullptr);
        }
        return 1;
    }
    {
        std::error_code ec;
        if (options.dataDir && !std::filesystem::is_directory(*data, ec)) {
            std::fprintf(stderr, "kestrin: --data: '%s' is not a folder\n", data->c_str());
            return 2;
        }
    }
    Bundle::setResourceDirectory(*data);

    unsigned long long seed = options.seed       ? *options.seed
                              : script.seed      ? *script.seed
                                                 : static_cast<unsigned long long>(
                                                  std::chrono::system_clock::now().time_since_epoch().count()) %
                                                  2147483647ULL;
    seedRandom(seed);

    Recorder recorder;
    if (options.record && !recorder.open(*options.record, seed)) {
        std::fprintf(stderr, "kestrin: --record: cannot write '%s'\n", options.record->c_str());
        return 2;
    }

    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "kestrin: SDL cannot start: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);

    int status = 0;
    {
        std::unique_ptr<WindowDriver> driver;
        if (!options.headless) {
            driver = std::make_unique<WindowDriver>(options, hooks, recorder);
            if (!driver->open()) {
                driver.reset();
                IMG_Quit();
                SDL_Quit();
                return 1;
            }
        }
        Audio::init(options.mute || options.headless);
        Image::setPreferredScale(driver ? driver->pictureScale() : (options.scale > 0 ? options.scale : 1));
        RunLoop::main().reset(0);

        std::shared_ptr<Window> window = hooks.launch ? hooks.launch() : nullptr;
        if (!window) window = Window::create();

        status = driver ? driver->run(*window, script) : runHeadless(options, script, *window, hooks, recorder);
        window.reset();
        RunLoop::main().reset(RunLoop::main().now());
        driver.reset();
    }
    Image::clearCache();
    render::shutdown();
    Audio::shutdown();
    IMG_Quit();
    SDL_Quit();
    return status;
}

}  // namespace platform
