// Checks the committed pictures and sounds against the list of everything the game loads.
//
// Every picture comes at 1x, 2x and 3x; its size in points is the pixel size of the 1x file.
// The sizes below are the ones the game relies on: the frames it shows them in, or the
// geometry the figure rig and the options screen are laid out around.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/ResourceList.h"
#include "tests/support/WorldTest.h"

#ifndef KESTRIN_RESOURCE_DIR
#error "KESTRIN_RESOURCE_DIR must name the resources folder"
#endif

namespace fs = std::filesystem;

namespace {

using Picture = ResourcePicture;

std::vector<Picture> allPictures() { return resourcePictures(); }

struct Sound {
    std::string id;
    double minSeconds, maxSeconds;
};

const std::vector<Sound> kSounds = {
    {"light-wind-and-birds-loop", 10.0, 20.0},
    {"BowAndArrow1_SS01_20_1", 0.1, 0.5},
    {"Whoosh_Arrow_Feather.8", 0.2, 1.0},
    {"AXE_SINGLE_AXE_H_HB010903", 0.05, 0.5},
    {"VB01_22_03_Grunt_Winded", 0.15, 0.8},
    {"Male_Death_Grunt01", 0.6, 2.5},
};

std::string scaled(const std::string& path, int scale) {
    if (scale == 1) return path;
    const auto dot = path.rfind('.');
    return path.substr(0, dot) + "@" + std::to_string(scale) + "x" + path.substr(dot);
}

fs::path resourceDir() { return fs::path(KESTRIN_RESOURCE_DIR); }

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Loads a picture as 32-bit RGBA so its alpha can be read directly.
Surface loadRGBA(const fs::path& file) {
    Surface raw(IMG_Load(file.string().c_str()));
    if (!raw) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

Uint8 alphaAt(SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    return row[x * 4 + 3];
}

class Resources : public WorldTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG), IMG_INIT_PNG | IMG_INIT_JPG) << IMG_GetError();
    }
    static void TearDownTestSuite() { IMG_Quit(); }
};

TEST_F(Resources, EveryPictureIsPresentAtThreeScalesWithTheRightSize) {
    for (const Picture& p : allPictures()) {
        for (int scale = 1; scale <= 3; ++scale) {
            const fs::path file = resourceDir() / scaled(p.path, scale);
            SCOPED_TRACE(file.string());
            ASSERT_TRUE(fs::exists(file));
            Surface s = loadRGBA(file);
            ASSERT_TRUE(s) << IMG_GetError();
            EXPECT_EQ(s->w, p.width * scale);
            EXPECT_EQ(s->h, p.height * scale);
        }
    }
}

TEST_F(Resources, NothingInTheFolderIsLeftUnused) {
    std::set<std::string> expected;
    for (const Picture& p : allPictures())
        for (int scale = 1; scale <= 3; ++scale) expected.insert(scaled(p.path, scale));
    for (const Sound& s : kSounds) expected.insert(s.id + ".aiff");
    expected.insert("icon.png");  // the window's icon

    std::vector<std::string> unused;
    for (const auto& entry : fs::recursive_directory_iterator(resourceDir())) {
        if (!entry.is_regular_file()) continue;
        const std::string rel = fs::relative(entry.path(), resourceDir()).generic_string();
        if (!expected.count(rel)) unused.push_back(rel);
    }
    EXPECT_TRUE(unused.empty()) << "first unused file: " << (unused.empty() ? "" : unused.front());
}

// The window shows the same icon as the desktop's menus: packaging/make-icon copies it.
TEST_F(Resources, TheWindowIconIsTheInstalledIcon) {
    const fs::path installed = resourceDir() / ".." / "packaging" / "icons" / "128x128" / "apps" /
                               "io.github.kestrin_game.kestrin.png";
    std::ifstream a(resourceDir() / "icon.png", std::ios::binary), b(installed, std::ios::binary);
    ASSERT_TRUE(a && b);
    const std::string icon((std::istreambuf_iterator<char>(a)), {}), desktop((std::istreambuf_iterator<char>(b)), {});
    EXPECT_FALSE(icon.empty());
    EXPECT_TRUE(icon == desktop) << "run packaging/make-icon";
}

// The software renderer drops the last texel row and column of a rotated quad, so every figure
// sprite keeps its drawing a pixel inside the canvas on all four sides.
TEST_F(Resources, FigureSpritesKeepAClearBorder) {
    for (const Picture& p : allPictures()) {
        if (!p.sprite) continue;
        for (int scale = 1; scale <= 3; ++scale) {
            const fs::path file = resourceDir() / scaled(p.path, scale);
            SCOPED_TRACE(file.string());
            Surface s = loadRGBA(file);
            ASSERT_TRUE(s);
            int opaqueEdge = 0;
            for (int x = 0; x < s->w; ++x)
                opaqueEdge += alphaAt(s.get(), x, 0) > 8 || alphaAt(s.get(), x, s->h - 1) > 8;
            for (int y = 0; y < s->h; ++y)
                opaqueEdge += alphaAt(s.get(), 0, y) > 8 || alphaAt(s.get(), s->w - 1, y) > 8;
            EXPECT_EQ(opaqueEdge, 0);
        }
    }
}

// The arm rig places a segment's joint 3 points from its left edge on the centre line. The bow
// hand holds the grip at (20, 53.5) facing right and, the picture turned over, at (20, 43.5)
// facing left; the crossbow's hands sit at x 37 and 53 of its picture, just below it at y 8.5
// facing right and just above it at y -1.5 facing left, so its grips reach both edges.
TEST_F(Resources, FigureArtIsDrawnWhereTheRigHoldsIt) {
    struct Spot {
        const char* file;
        int x, y;
    };
    const Spot spots[] = {
        {"non-rotated-arm.png", 3, 5}, {"non-rotated-arm.png", 25, 5},
        {"bow-01.png", 20, 53},        {"bow-21.png", 20, 53},
        {"bow-01.png", 20, 44},        {"bow-21.png", 20, 44},
        {"crossbow01.png", 37, 7},     {"crossbow01.png", 53, 7},
        {"crossbow01.png", 37, 1},     {"crossbow01.png", 53, 1},
        {"body.png", 12, 32},          {"body.png", 32, 32},  // both shoulders lie on the body
        {"body.png", 20, 108},         {"body.png", 33, 108},  // and both feet reach the soles
    };
    for (const char* c : kResourceColours) {
        for (const Spot& spot : spots) {
            const fs::path file = resourceDir() / "colors" / c / spot.file;
            SCOPED_TRACE(file.string() + " at " + std::to_string(spot.x) + "," + std::to_string(spot.y));
            Surface s = loadRGBA(file);
            ASSERT_TRUE(s);
            EXPECT_GT(alphaAt(s.get(), spot.x, spot.y), 200);
        }
    }
}

// Checkbox and tick share their places; the knob rides on the track (knob at y 58, track at
// y 64) and its left edge runs from 81 to 411, so the track reaches 411 + the knob's width.
TEST_F(Resources, OptionsPiecesLineUp) {
    Surface box = loadRGBA(resourceDir() / "options/checkbox.png");
    Surface tick = loadRGBA(resourceDir() / "options/tick.png");
    Surface track = loadRGBA(resourceDir() / "options/slider.png");
    Surface knob = loadRGBA(resourceDir() / "options/knob.png");
    ASSERT_TRUE(box && tick && track && knob);
    EXPECT_EQ(box->w, tick->w);
    EXPECT_EQ(box->h, tick->h);
    EXPECT_EQ(58 * 2 + knob->h, 64 * 2 + track->h);
    EXPECT_EQ(81 + track->w, 411 + knob->w);
    for (const char* c : kResourceColours) {
        Surface on = loadRGBA(resourceDir() / (std::string("options/") + c + "_on.png"));
        Surface off = loadRGBA(resourceDir() / (std::string("options/") + c + "_off.png"));
        ASSERT_TRUE(on && off);
        EXPECT_EQ(on->w, off->w);
        EXPECT_EQ(on->h, off->h);
        EXPECT_LE(370 + on->w, 470) << c;  // the last swatch stays on the panel
    }
}

TEST(Sounds, TheListNamesEverySoundThatIsMeasuredHere) {
    const std::vector<std::string> ids = resourceSounds();
    std::set<std::string> measured, listed(ids.begin(), ids.end());
    for (const Sound& s : kSounds) measured.insert(s.id);
    EXPECT_EQ(measured, listed);
}

TEST(Sounds, EachDecodesAndLastsAsItShould) {
    // The sound device is shared with the rest of the program, which may have it open already: this test opens it
    // once more and closes what it opened, leaving the rest of SDL as it was.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&freq, &format, &channels), 0);
    const double bytesPerSecond = double(freq) * (SDL_AUDIO_BITSIZE(format) / 8) * channels;
    for (const Sound& s : kSounds) {
        const fs::path file = resourceDir() / (s.id + ".aiff");
        SCOPED_TRACE(file.string());
        Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        const double seconds = chunk->alen / bytesPerSecond;
        EXPECT_GE(seconds, s.minSeconds);
        EXPECT_LE(seconds, s.maxSeconds);
        Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
