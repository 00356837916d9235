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
#include "platform/internal/LargeBlocks.h"
#include "platform/internal/OffscreenRenderer.h"
#include "platform/internal/QuietStderr.h"
#include "platform/internal/Quote.h"
#include "platform/internal/ScriptPlayer.h"
#include "platform/internal/ScriptRecorder.h"
#include "platform/internal/WebDriver.h"
#include "platform/internal/WindowDriver.h"

namespace platform {

namespace {

// The file the build writes beside the binary it makes, naming the source tree's resources/. The install
// copies the binary without it, so only a game run from its own build tree has one.
constexpr const char* kBuildTreeMark = "kestrin-source-resources";

// The source tree's resources folder that the build tree's mark beside the binary names, if there is a mark.
std::optional<std::string> buildTreeResources(const std::string& exeDir) {
    std::ifstream mark(std::filesystem::path(exeDir) / kBuildTreeMark);
    std::string folder;
    if (!mark || !std::getline(mark, folder) || folder.empty()) return std::nullopt;
    return folder;
}

// The folders the pictures and sounds are looked for in, in order. First the installed copy: the install
// layout puts it at a fixed path from the binary's own folder, so an installed game, wherever its prefix
// was moved to, takes its own copy. Then, for a game run from its build tree alone, the source tree's, so
// that it needs no install. An installed game never looks outside its own prefix: it must not play with
// whatever a build tree on the machine holds, and it carries no path of the machine that built it.
std::vector<std::string> resourceFolderCandidates(const std::string& exeDir) {
    std::vector<std::string> folders;
    if (exeDir.empty()) return folders;
    folders.push_back((std::filesystem::path(exeDir) / KESTRIN_RESOURCES_FROM_BINDIR).lexically_normal().string());
    if (std::optional<std::string> source = buildTreeResources(exeDir)) folders.push_back(*source);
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

// A script must be a regular file that can be read, and no larger than a script can sensibly be: a folder,
// a device that never ends (/dev/zero) or a pipe would otherwise run as an empty script or read until memory
// runs out.
bool readScriptFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "is not a regular file";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kLargestScript) {
        error = "is larger than a script may be (64 MB)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "cannot be read";
        return false;
    }
    text = buffer.str();
    return true;
}

// Whether a file of the list is in the folder. A file of pictures counts when its scale-1 file is there; a page
// fetches the pictures of its own scale only, so there any scale's file counts.
bool resourcePresent(const std::string& folder, const ResourceFile& f) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::path(folder) / f.path;
    if (std::filesystem::is_regular_file(path, ec)) return true;
#ifdef __EMSCRIPTEN__
    const std::string stem = path.stem().string(), ext = path.extension().string();
    for (const char* scale : {"@2x", "@3x"})
        if (std::filesystem::is_regular_file(path.parent_path() / (stem + scale + ext), ec)) return true;
#endif
    return false;
}

// The files of the list that are not in the folder.
std::vector<std::string> missingResources(const std::string& folder, const std::vector<ResourceFile>& files) {
    std::vector<std::string> missing;
    for (const ResourceFile& f : files)
        if (!resourcePresent(folder, f)) missing.push_back(f.path);
    return missing;
}

// "a, b, c and 159 more": enough names to see what is wrong without a screenful.
std::string someOf(const std::vector<std::string>& names) {
    constexpr size_t kShown = 3;
    std::string text;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) text += (i ? ", " : "") + quoted(names[i], kFileNameLimit);
    if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

// Says what stops the game on standard error and, for a player who started it from a menu and sees no
// terminal, in a message box too when there is a window to be had.
void tellTheUser(const std::string& message, bool headless) {
    std::fprintf(stderr, "kestrin: %s\n", message.c_str());
    if (!headless) {
        QuietStderr quiet;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Kestrin", message.c_str(), nullptr);
    }
}

bool gQuitRequested = false;
Options gCommandLine;

// The run's command line for the game to read, put back to the defaults however the run ends.
class CommandLineOfTheRun {
public:
    explicit CommandLineOfTheRun(const Options& options) { gCommandLine = options; }
    ~CommandLineOfTheRun() { gCommandLine = Options{}; }
    CommandLineOfTheRun(const CommandLineOfTheRun&) = delete;
    CommandLineOfTheRun& operator=(const CommandLineOfTheRun&) = delete;
};

}  // namespace

const Options& commandLine() { return gCommandLine; }

void recordOnlineLine(const std::string& words) {
    if (ScriptRecorder* recorder = ScriptRecorder::active()) recorder->online(RunLoop::main().now(), words);
}

bool canQuit() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

void requestQuit() { gQuitRequested = true; }
bool quitRequested() { return gQuitRequested; }
void clearQuitRequest() { gQuitRequested = false; }

namespace {

int runToTheEnd(const Options& options, const GameHooks& hooks) {
#ifdef __EMSCRIPTEN__
    // The page's run lasts as long as the page: its command line stays.
    gCommandLine = options;
#else
    const CommandLineOfTheRun run(options);
#endif
    // A window fixes the threshold after its first frame (the pictures of the start are decoded faster from
    // blocks the heap keeps); headless there is no first frame to wait for.
    if (options.headless) heap::mapLargeBlocksOnTheirOwn();
    // Everything that can be wrong with the input is found before anything starts.
    Script script;
    if (options.script) {
        std::string text, error;
        if (!readScriptFile(*options.script, text, error)) {
            std::fprintf(stderr, "kestrin: --script %s: %s\n", quoted(*options.script, kFileNameLimit).c_str(), error.c_str());
            return 2;
        }
        auto parsed = parseScript(text, error);
        if (!parsed) {
            std::fprintf(stderr, "kestrin: %s: %s\n", quoted(*options.script, kFileNameLimit).c_str(), error.c_str());
            return 2;
        }
        script = std::move(*parsed);
        // Opening the recording empties its file, so it must not be the script being played.
        std::error_code ec;
        if (options.record && std::filesystem::equivalent(*options.script, *options.record, ec)) {
            std::fprintf(stderr, "kestrin: --record %s: is the script being played; name another file\n",
                         quoted(*options.record, kFileNameLimit).c_str());
            return 2;
        }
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
        tellTheUser(message, options.headless);
        return 1;
    }
    {
        std::error_code ec;
        if (options.dataDir && !std::filesystem::is_directory(*data, ec)) {
            std::fprintf(stderr, "kestrin: --data %s: is not a folder\n", quoted(*data, kFileNameLimit).c_str());
            return 2;
        }
    }
    Bundle::setResourceDirectory(*data);
    // Every file the game will load is looked for now, without decoding any: a game that would find out one by
    // one, later, could lose the way home or a figure's hit box.
    if (hooks.resources) {
        const std::vector<ResourceFile> files = hooks.resources();
        const std::vector<std::string> missing = missingResources(*data, files);
        if (!missing.empty()) {
            tellTheUser("The game's files in " + quoted(*data, kFileNameLimit) + " are incomplete: " +
                            std::to_string(missing.size()) + " of " + std::to_string(files.size()) +
                            " are missing (" + someOf(missing) + ").\nReinstall the game, or name a complete " +
                            "folder with --data DIR.",
                        options.headless);
            return 1;
        }
        Image::setExpectedSizes(files);
    }

    unsigned long long seed = options.seed       ? *options.seed
                              : script.seed      ? *script.seed
                                                 : static_cast<unsigned long long>(
                                                  std::chrono::system_clock::now().time_since_epoch().count()) %
                                                  2147483647ULL;
    seedRandom(seed);

    ScriptRecorder recorder;
    clearScreenshotFailures();
    clearQuitRequest();
    if (options.record && !recorder.open(*options.record, seed)) {
        std::fprintf(stderr, "kestrin: --record %s: cannot be written\n", quoted(*options.record, kFileNameLimit).c_str());
        return 2;
    }

    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "kestrin: SDL cannot start: %s\n", SDL_GetError());
        return 1;
    }
    // SDL_image only writes screenshots (as PNG); pictures are read by platform/internal/PictureDecoder.
    IMG_Init(IMG_INIT_PNG);
#ifdef __EMSCRIPTEN__
    // In a page the browser runs the loop: the run starts here and the page calls it back from now on.
    return startWebRun(options, hooks, std::move(script));
#endif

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
    // A recording or a screenshot that could not be written was reported when it failed; the run went on, and
    // its status says that something was lost.
    const bool recorded = recorder.close();
    if (status == 0 && (!recorded || screenshotsFailed())) status = 1;
    Image::clearCache();
    render::shutdown();
    Audio::shutdown();
    IMG_Quit();
    SDL_Quit();
    return status;
}

}  // namespace

int runApplication(const Options& options, const GameHooks& hooks) {
    const int status = runToTheEnd(options, hooks);
#ifdef __EMSCRIPTEN__
    // A page's run goes on after this returns, and ends with the page.
    if (status == 0) return status;
#endif
    if (hooks.atEnd) hooks.atEnd();
    return status;
}

}  // namespace platform
