// Installs this build into a scratch prefix, as a packager does (`cmake --install build --prefix P --strip`),
// and checks what lands there: every file where the layout puts it, a desktop entry and metainfo that the
// desktop's own validators accept and that agree with each other and with the icons, a stripped binary, and
// a game that, started from the prefix, plays with the prefix's own pictures and sounds and never with the
// source tree's; and Debian's layout, from a configure of its own.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/WorldTest.h"
#include "tests/support/ShellText.h"

#if !defined(KESTRIN_CMAKE_COMMAND) || !defined(KESTRIN_APP_ID)
#error "CMakeLists.txt hands this file the install layout as compile definitions (set_property SOURCE ...)"
#endif

namespace fs = std::filesystem;

namespace {

using shelltext::quoted;
using shelltext::readFile;

const std::string kAppId = KESTRIN_APP_ID;
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The first capture group of `pattern` in `text`, or "<missing>".
std::string match(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : "<missing>";
}

struct Surface {
    explicit Surface(SDL_Surface* s) : s(s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr) {
        if (s) SDL_FreeSurface(s);
    }
    ~Surface() {
        if (s) SDL_FreeSurface(s);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    SDL_Color at(int x, int y) const {
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return SDL_Color{p[0], p[1], p[2], p[3]};
    }
    SDL_Surface* s;
};

bool isMagenta(SDL_Color c) { return c.r > 240 && c.g < 16 && c.b > 240; }

class Install : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "kestrin-install-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        prefix = scratch / "prefix";
        Outcome installed = shell(quoted(KESTRIN_CMAKE_COMMAND) + " --install " + quoted(KESTRIN_BUILD_DIR) +
                                  " --prefix " + quoted(prefix.string()) + " --strip");
        ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
        bin = prefix / KESTRIN_INSTALL_BINDIR / "kestrin";
        data = prefix / KESTRIN_INSTALL_DATADIR;
        resources = prefix / KESTRIN_INSTALL_RESOURCE_DIR;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(scratch, ec);
        WorldTest::TearDown();
    }

    // Runs a shell command in the scratch folder, its output caught in files there.
    Outcome shell(const std::string& command) {
        std::string cmd = "cd " + quoted(scratch.string()) + " && ( " + command +
                          " ) >stdout.txt 2>stderr.txt </dev/null";
        Outcome r;
        int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(scratch / "stdout.txt");
        r.err = readFile(scratch / "stderr.txt");
        return r;
    }

    // Plays a script headless with the given binary: into a two-player match, so that every sound is
    // loaded, and a screenshot of the home screen at 1 pixel a point.
    Outcome play(const fs::path& binary, const std::string& extra = "") {
        std::ofstream(scratch / "play.txt") << "2.0 screenshot " << (scratch / "home.png").string() << "\n"
                                            << "3.0 tap 240 128\n"
                                            << "3.5 quit\n";
        fs::remove(scratch / "home.png");
        return shell("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + quoted(binary.string()) +
                     " --headless --scale 1 --seed 7 --script play.txt " + extra);
    }

    // Makes the prefix's title picture a solid magenta block of the same sizes, so that a screenshot shows
    // whose copy the game drew.
    void paintPrefixTitleMagenta() {
        for (const char* name : {"title.png", "title@2x.png", "title@3x.png"}) {
            fs::path file = resources / "home_screen" / name;
            Surface original(IMG_Load(file.string().c_str()));
            ASSERT_NE(original.s, nullptr) << file;
            SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, original.s->w, original.s->h, 32,
                                                                SDL_PIXELFORMAT_RGBA32);
            ASSERT_NE(block, nullptr);
            SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, 255, 0, 255, 255));
            ASSERT_EQ(IMG_SavePNG(block, file.string().c_str()), 0) << IMG_GetError();
            SDL_FreeSurface(block);
        }
    }

    // The colour at the middle of the title on the home screen's screenshot.
    SDL_Color titleColour() {
        Surface shot(IMG_Load((scratch / "home.png").string().c_str()));
        if (!shot.s) return SDL_Color{0, 0, 0, 0};
        return shot.at(240, 52);  // the title's frame is (142, 15, 196, 74)
    }

    fs::path scratch, prefix, bin, data, resources;
};

std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), root).string());
    return names;
}

TEST_F(Install, PutsEveryFileWhereTheLayoutSays) {
    std::vector<fs::path> expected = {
        data / "applications" / (kAppId + ".desktop"),
        data / "metainfo" / (kAppId + ".metainfo.xml"),
        prefix / KESTRIN_INSTALL_MANDIR / "man6" / "kestrin.6",
        data / "icons" / "hicolor" / "scalable" / "apps" / (kAppId + ".svg"),
        prefix / KESTRIN_INSTALL_DOCDIR / "LICENSE",
        prefix / KESTRIN_INSTALL_DOCDIR / "LICENSE.art",
        // The relay's unit too goes beneath the prefix the install was given, not the one configured.
        prefix / "lib" / "systemd" / "system" / "kestrin-relay.service",
    };
    for (const fs::path& file : expected) EXPECT_TRUE(fs::is_regular_file(file)) << file;

    ASSERT_TRUE(fs::is_regular_file(bin));
    EXPECT_NE(fs::status(bin).permissions() & fs::perms::owner_exec, fs::perms::none);

    // Every size the hicolor theme is asked for, each PNG of the size its folder names.
    for (int size : kIconSizes) {
        std::string dim = std::to_string(size) + "x" + std::to_string(size);
        fs::path icon = data / "icons" / "hicolor" / dim / "apps" / (kAppId + ".png");
        Surface png(IMG_Load(icon.string().c_str()));
        ASSERT_NE(png.s, nullptr) << icon;
        EXPECT_EQ(png.s->w, size) << icon;
        EXPECT_EQ(png.s->h, size) << icon;
    }

    // The resources come whole: every file of the build tree's folder, and nothing else; and the build
    // tree's mark, which would send the game to the source tree, stays behind.
    EXPECT_EQ(filesUnder(resources), filesUnder(KESTRIN_RESOURCE_DIR));
    EXPECT_FALSE(fs::exists(bin.parent_path() / "kestrin-source-resources"));
}

TEST_F(Install, DesktopEntryAndMetainfoPassTheirValidators) {
    const fs::path desktop = data / "applications" / (kAppId + ".desktop");
    const fs::path metainfo = data / "metainfo" / (kAppId + ".metainfo.xml");
    Outcome entry = shell("desktop-file-validate " + quoted(desktop.string()));
    EXPECT_EQ(entry.status, 0) << entry.out << entry.err << "(scripts/setup installs desktop-file-utils)";
    EXPECT_EQ(entry.out + entry.err, "") << "desktop-file-validate prints only what it objects to";
    // Pedantic, and not one issue of any severity: appstreamcli passes a file with infos and pedantic
    // notes, which a store still shows as flaws.
    Outcome component = shell("appstreamcli validate --no-net --pedantic " + quoted(metainfo.string()));
    EXPECT_EQ(component.status, 0) << component.out << component.err << "(scripts/setup installs appstream)";
    EXPECT_FALSE(std::regex_search(component.out + component.err, std::regex("(^|\n)[EWIP]: ")))
        << component.out << component.err;
    EXPECT_NE(component.out.find("Validation was successful."), std::string::npos) << component.out;
}

// What a store shows of the game beyond what the validator checks.
TEST_F(Install, MetainfoSaysWhatAStoreShows) {
    const std::string metainfo = readFile(data / "metainfo" / (kAppId + ".metainfo.xml"));
    const std::string summary = match(metainfo, "<summary>([^<]*)</summary>");
    EXPECT_LE(summary.size(), 35u) << summary;
    EXPECT_FALSE(std::regex_search(summary, std::regex("^(A|An|The) "))) << summary;
    EXPECT_EQ(match(metainfo, "<project_license>([^<]*)</project_license>"), "MIT AND CC-BY-4.0");
    for (const char* scheme : {"light", "dark"})
        EXPECT_NE(match(metainfo, std::string("<color type=\"primary\" scheme_preference=\"") + scheme +
                                      "\">(#[0-9a-f]{6})</color>"),
                  "<missing>")
            << scheme;
    // The controls the game takes, each of which plays it all, the game controller among them.
    const std::string recommends = match(metainfo, "<recommends>([\\s\\S]*?)</recommends>");
    for (const char* control : {"pointing", "keyboard", "touch", "gamepad"})
        EXPECT_NE(recommends.find(std::string("<control>") + control + "</control>"), std::string::npos) << control;
}

// The validators look at one file each; these are the ties between them that a rename breaks.
TEST_F(Install, DesktopEntryMetainfoIconsAndManPageAgree) {
    const std::string desktop = readFile(data / "applications" / (kAppId + ".desktop"));
    const std::string metainfo = readFile(data / "metainfo" / (kAppId + ".metainfo.xml"));
    const std::string man = readFile(prefix / KESTRIN_INSTALL_MANDIR / "man6" / "kestrin.6");

    EXPECT_EQ(match(metainfo, "<id>([^<]*)</id>"), kAppId);
    EXPECT_EQ(match(metainfo, "<launchable type=\"desktop-id\">([^<]*)</launchable>"), kAppId + ".desktop");
    EXPECT_EQ(match(desktop, "\nIcon=([^\n]*)"), kAppId) << "the icons are installed under the id";
    EXPECT_EQ(match(desktop, "\nExec=([^ \n]*)"), "kestrin");
    EXPECT_EQ(match(metainfo, "<binary>([^<]*)</binary>"), "kestrin");

    // This version's release is the newest one listed, and the man page is of this version and dated.
    EXPECT_EQ(match(metainfo, "<release version=\"([^\"]*)\""), KESTRIN_VERSION);
    EXPECT_EQ(match(man, "^\\.TH KESTRIN 6 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"Kestrin ([^\"]*)\""), KESTRIN_VERSION);
    for (const char* section : {".SH FILES", ".SH ENVIRONMENT", ".SH KEYS"})
        EXPECT_NE(man.find(std::string("\n") + section + "\n"), std::string::npos) << section;

    // Every screenshot has a caption, and its picture is one committed in packaging/screenshots, of the size
    // the metainfo says (about 1000 x 700, as the stores show them).
    std::regex shot("<screenshot[^>]*>\\s*<caption>[^<]+</caption>\\s*<image[^>]*width=\"([0-9]+)\" "
                    "height=\"([0-9]+)\">[^<]*/packaging/screenshots/([^<]+)</image>");
    int shots = 0;
    for (std::sregex_iterator it(metainfo.begin(), metainfo.end(), shot), end; it != end; ++it, ++shots) {
        const fs::path file = fs::path(KESTRIN_SOURCE_DIR) / "packaging" / "screenshots" / (*it)[3].str();
        Surface png(IMG_Load(file.string().c_str()));
        ASSERT_NE(png.s, nullptr) << file;
        EXPECT_EQ(std::to_string(png.s->w) + "x" + std::to_string(png.s->h), (*it)[1].str() + "x" + (*it)[2].str())
            << file;
        EXPECT_TRUE(png.s->w >= 900 && png.s->w <= 1100) << file << " is " << png.s->w << " wide";
    }
    EXPECT_GE(shots, 1) << metainfo;
}

TEST_F(Install, StripsTheBinary) {
    Outcome installed = shell("readelf -S " + quoted(bin.string()));
    ASSERT_EQ(installed.status, 0) << installed.err;
    EXPECT_EQ(installed.out.find(".debug_info"), std::string::npos);
    EXPECT_EQ(installed.out.find(".symtab"), std::string::npos);
    // The build's own binary carries both, so their absence above is the strip's doing.
    Outcome built = shell("readelf -S " + quoted(KESTRIN_BINARY));
    EXPECT_NE(built.out.find(".symtab"), std::string::npos);
}

TEST_F(Install, TheInstalledGamePlaysWithThePrefixResources) {
    paintPrefixTitleMagenta();
    // A link to the game elsewhere (as in ~/bin) leads to the prefix it points into.
    fs::create_directories(scratch / "elsewhere");
    fs::create_symlink(bin, scratch / "elsewhere" / "kestrin");

    for (const fs::path& binary : {bin, scratch / "elsewhere" / "kestrin"}) {
        Outcome r = play(binary);
        ASSERT_EQ(r.status, 0) << binary << "\n" << r.err;
        EXPECT_TRUE(isMagenta(titleColour())) << binary << ": the home screen drew another copy's title";
        std::istringstream lines(r.err);
        int sounds = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("sound file path: ", 0) != 0) continue;
            ++sounds;
            EXPECT_EQ(line.rfind("sound file path: " + resources.string() + "/", 0), 0u) << binary << ": " << line;
        }
        EXPECT_GT(sounds, 0) << binary << "\n" << r.err;
    }

    // --data wins over the prefix.
    Outcome own = play(bin, "--data " + quoted(KESTRIN_RESOURCE_DIR));
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_FALSE(isMagenta(titleColour()));
    EXPECT_NE(own.err.find(std::string("sound file path: ") + KESTRIN_RESOURCE_DIR + "/"), std::string::npos)
        << own.err;
}

// An installed game whose data was moved away looks only where its own layout puts it (and --data), says
// where it looked and stops: it never falls back to the source tree it was built from, although that tree
// is still there.
TEST_F(Install, WithItsDataMovedAwayTheInstalledGameNamesItsFolderAndReadsNoBuildTree) {
    fs::rename(prefix / KESTRIN_INSTALL_RESOURCE_DIR, scratch / "moved-away");
    Outcome r = shell("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + quoted(bin.string()) +
                      " --headless --quit-after 2");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Looked in:\n  " + resources.lexically_normal().string() + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(KESTRIN_SOURCE_DIR), std::string::npos) << "the installed game read the source tree: "
                                                                  << r.err;
    EXPECT_NE(r.err.find("--data"), std::string::npos) << "the way out is named: " << r.err;
    EXPECT_EQ(r.out, "");
}

// An installed package holds no path of the machine that built it: not the source tree, not the build folder.
TEST_F(Install, TheInstalledBinaryHoldsNoPathOfTheBuildTree) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "GCC's sanitizers keep the full path of every source file for their reports";
#endif
    const std::string binary = readFile(bin);
    ASSERT_FALSE(binary.empty());
    for (const std::string tree : {KESTRIN_SOURCE_DIR, KESTRIN_BUILD_DIR})
        EXPECT_EQ(binary.find(tree), std::string::npos) << tree;
}

// The game run from its build tree needs no install: it falls back to the source tree's resources.
TEST_F(Install, TheBuildTreesGamePlaysWithTheSourceTreesResources) {
    Outcome r = play(KESTRIN_BINARY);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("sound file path: ") + KESTRIN_RESOURCE_DIR + "/"), std::string::npos) << r.err;
}

// Debian's layout: the binary in games/, the game's data in share/games/kestrin/, the desktop's files where
// the desktop looks. The layout is chosen when the build is configured, so this configures the source into a
// build of its own beside the test's (unoptimised, the game alone, which takes seconds), installs it and plays.
// Every run of the tests (ctest's and the whole program's, several at once) shares that build, one at a time, so
// that it is made once and the others find it made.
TEST_F(Install, DebiansLayoutInstallsAndPlaysFromItsPrefix) {
    const fs::path build = fs::path(KESTRIN_BUILD_DIR) / "debian-layout";
    const fs::path root = scratch / "debian";
    fs::create_directories(build);
    const int lock = ::open((build / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const std::string cmake = quoted(KESTRIN_CMAKE_COMMAND);
    Outcome configured = shell(cmake + " -S " + quoted(KESTRIN_SOURCE_DIR) + " -B " + quoted(build.string()) +
                               " -G " + quoted(KESTRIN_CMAKE_GENERATOR) + " -DCMAKE_CXX_COMPILER=" +
                               quoted(KESTRIN_CXX_COMPILER) + " -DKESTRIN_TESTS=OFF -DCMAKE_BUILD_TYPE=None "
                               "-DCMAKE_CXX_FLAGS=-O0 -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games "
                               "-DKESTRIN_DATADIR=share/games/kestrin");
    ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
    Outcome built =
        shell(cmake + " --build " + quoted(build.string()) + " --target kestrin kestrin-relay --parallel 4");
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    Outcome installed = shell("DESTDIR=" + quoted(root.string()) + " " + cmake + " --install " +
                              quoted(build.string()));
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

    const fs::path usr = root / "usr";
    const fs::path game = usr / "games" / "kestrin";
    for (const fs::path& file : {game, usr / "share" / "applications" / (kAppId + ".desktop"),
                                 usr / "share" / "metainfo" / (kAppId + ".metainfo.xml"),
                                 usr / "share" / "icons" / "hicolor" / "scalable" / "apps" / (kAppId + ".svg"),
                                 usr / "share" / "man" / "man6" / "kestrin.6", usr / "games" / "kestrin-relay",
                                 usr / "lib" / "systemd" / "system" / "kestrin-relay.service",
                                 usr / "share" / "man" / "man8" / "kestrin-relay.8"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    // The relay's service starts the relay where this layout put it.
    EXPECT_NE(shelltext::readFile(usr / "lib" / "systemd" / "system" / "kestrin-relay.service")
                  .find("ExecStart=/usr/games/kestrin-relay "),
              std::string::npos);
    const fs::path gameData = usr / "share" / "games" / "kestrin";
    std::set<std::string> resourcesAlone;
    for (const std::string& file : filesUnder(KESTRIN_RESOURCE_DIR)) resourcesAlone.insert("resources/" + file);
    EXPECT_EQ(filesUnder(gameData), resourcesAlone) << "the game's data folder holds its resources alone";
    EXPECT_FALSE(fs::exists(usr / "share" / "kestrin")) << "nothing in the default data folder";

    Outcome r = play(game);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("sound file path: " + (gameData / "resources").string() + "/"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(std::string("sound file path: ") + KESTRIN_RESOURCE_DIR), std::string::npos) << r.err;
}

}  // namespace
