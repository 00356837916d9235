#include "platform/App.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Script.h"
#include "platform/internal/HeadlessDriver.h"
#include "platform/internal/OffscreenRenderer.h"
#include "platform/internal/QuietStderr.h"
#include "platform/internal/ScriptRecorder.h"
#include "platform/internal/WindowDriver.h"

namespace platform {

namespace {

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

}  // namespace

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

    ScriptRecorder recorder;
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
        // A window shows its first frame before the sound device is probed; headless there is no device to wait for.
        if (driver) Audio::deferInit(options.mute);
        else Audio::init(true);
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
