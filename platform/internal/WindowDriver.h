#pragma once

#include <SDL.h>

#include <memory>
#include <optional>

#include "platform/App.h"
#include "platform/CommandLine.h"
#include "platform/Script.h"
#include "platform/internal/Letterbox.h"
#include "platform/internal/PointerInput.h"
#include "platform/internal/SceneRenderer.h"

namespace platform {

class ScriptRecorder;
class Window;

// The window: the logical screen letterboxed into it, real time, touches from the mouse and fingers.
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

    // Runs the game until it quits, playing the script on real time. Returns the exit status.
    int run(Window& root, const Script& script);

private:
    enum class Outcome { None, Redraw, Quit };

    bool noDisplay();
    // True when the renderer draws through OpenGL and that OpenGL is one of Mesa's software rasterisers.
    bool openGLOnProcessor() const;
    // Whether the machine has a graphics device (a DRM node) that OpenGL could draw on.
    static bool graphicsDevicePresent();
    void makeScene();
    void makeCanvas();
    void layout();
    void draw(Window& root, bool full);
    void pointer(Window& root, const PointerEvent& event, double t);
    Outcome handle(Window& root, const SDL_Event& e, double t);

    const Options& options_;
    const GameHooks& hooks_;
    ScriptRecorder& recorder_;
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

}  // namespace platform
