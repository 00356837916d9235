// The window driver, on SDL's dummy video driver: scripts in a window, the message without a display, the mouse
// and fingers turned into one touch at a time, and a window that grows drawn again from sharper pictures.

#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/ImageView.h"
#include "platform/Script.h"
#include "tests/support/DriverFixture.h"

using namespace platform;
using ::testing::HasSubstr;

namespace {

TEST_F(Driver, AWindowRunPlaysItsScriptAndQuits) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    Options o = headless("0 state\n0 screenshot " + path("window.png") + "\n0 tap 12.5 40\n0 quit\n");
    o.headless = false;
    o.scale = 1;
    o.record = path("window-script.txt");
    ASSERT_EQ(run(o), 0) << stderr_;
    EXPECT_EQ(stdout_, "state {\"time\":0.000000}\n");
    EXPECT_TRUE(std::filesystem::exists(path("window.png")));
    EXPECT_EQ(touches_->entries.size(), 2u);
    // The script's touches are recorded like the mouse's.
    std::ifstream in(path("window-script.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("0 tap 12.5 40\n"));
}

TEST_F(Driver, WithoutADisplayTheMessageSaysToUseHeadless) {
    // No video driver at all, and the invisible offscreen one SDL falls back on when no display answers.
    for (const char* driver : {"no-such-video-driver", "offscreen"}) {
        ScopedEnv video("SDL_VIDEODRIVER", driver);
        Options o = headless("1 state\n");
        o.headless = false;
        o.quitAfter = 1;  // a window that did open would otherwise run on
        EXPECT_EQ(run(o), 1) << driver;
        EXPECT_THAT(stderr_, HasSubstr("--headless")) << driver;
        EXPECT_THAT(stderr_, HasSubstr("display")) << driver;
        EXPECT_EQ(launches_, 0) << driver;
    }
}

TEST_F(Driver, TheWindowTurnsTheMouseAndFingersIntoOneTouchAtATime) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    auto launch = hooks_.launch;
    // The events wait in SDL's queue when the loop starts, the last of them closing the window.
    hooks_.launch = [launch] {
        auto window = launch();
        auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 5, e.motion.y = 5, e.motion.state = 0;
        push(e);  // no button held: not a touch
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT, e.button.x = 10, e.button.y = 20;
        push(e);
        e = {};
        e.type = SDL_FINGERDOWN;
        e.tfinger.fingerId = 3, e.tfinger.x = 0.9f, e.tfinger.y = 0.9f;
        push(e);  // a second pointer while the mouse is down
        e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 30, e.motion.y = 40, e.motion.state = SDL_BUTTON_LMASK;
        push(e);
        e = {};
        e.type = SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT, e.button.x = 30, e.button.y = 40;
        push(e);
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT, e.button.which = SDL_TOUCH_MOUSEID, e.button.x = 50, e.button.y = 50;
        push(e);  // the mouse SDL makes from a finger
        e = {};
        e.type = SDL_FINGERDOWN;
        e.tfinger.fingerId = 7, e.tfinger.x = 0.5f, e.tfinger.y = 0.25f;
        push(e);
        e.type = SDL_FINGERUP;
        push(e);
        e = {};
        e.type = SDL_QUIT;
        push(e);
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    o.record = path("window-record.txt");
    o.seed = 5;
    ASSERT_EQ(run(o), 0) << stderr_;
    const std::pair<const char*, Point> expected[] = {
        {"down", {10, 20}}, {"move", {30, 40}}, {"up", {30, 40}}, {"down", {240, 80}}, {"up", {240, 80}}};
    ASSERT_EQ(touches_->entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(touches_->entries[i].kind, expected[i].first) << i;
        EXPECT_EQ(touches_->entries[i].at, expected[i].second) << i;
    }
    std::ifstream in(path("window-record.txt"));
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto recorded = parseScript(text.str(), error);
    ASSERT_TRUE(recorded) << error;
    EXPECT_EQ(recorded->seed, 5u);
    // The touches, then the quit that closed the window: the recording ends when the run did.
    ASSERT_EQ(recorded->events.size(), std::size(expected) + 1);
    EXPECT_EQ(recorded->events.back().kind, ScriptEvent::Kind::Quit);
}

// Writes a PNG of one colour (0xRRGGBBAA).
void writeFlatPNG(const std::string& path, int w, int h, uint32_t colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, colour);
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

TEST_F(Driver, AResizedWindowIsDrawnAgainFromTheSharperPictures) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    writeFlatPNG(path("pic.png"), 6, 4, 0xff0000ff);
    writeFlatPNG(path("pic@3x.png"), 18, 12, 0x00ff00ff);
    // What the window shows at pixel (3, 2), inside the picture at either size, noted each time it changes.
    std::vector<uint32_t> seen;
    int looks = 0;
    auto launch = hooks_.launch;
    hooks_.launch = [&seen, &looks, launch] {
        auto window = launch();
        window->addSubview(ImageView::create(std::string("pic.png")));
        SDL_Window* sdlWindow = nullptr;
        for (Uint32 id = 1; id < 1000 && !sdlWindow; ++id) sdlWindow = SDL_GetWindowFromID(id);
        EXPECT_NE(sdlWindow, nullptr);
        if (!sdlWindow) return window;
        // A timer looks at the window between frames. Once the 1x picture shows, the window grows to three times
        // 480 × 320, as when it is maximised; the game itself does nothing.
        Timer::scheduledForClass(
            0,
            [&seen, &looks, sdlWindow](Timer& timer) {
                uint32_t px = 0;
                SDL_Rect one{3, 2, 1, 1};
                SDL_RenderReadPixels(SDL_GetRenderer(sdlWindow), &one, SDL_PIXELFORMAT_RGBA8888, &px, 4);
                if (seen.empty() || seen.back() != px) seen.push_back(px);
                int w = 0, h = 0;
                SDL_GetWindowSize(sdlWindow, &w, &h);
                if (px == 0xff0000ff && w == 480) SDL_SetWindowSize(sdlWindow, 1440, 960);
                // Green is the 3x file; a loop that never draws it stops all the same.
                if (px == 0x00ff00ff || ++looks > 20000) {
                    timer.invalidate();
                    SDL_Event quit{};
                    quit.type = SDL_QUIT;
                    SDL_PushEvent(&quit);
                }
            },
            {}, true);
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    ASSERT_EQ(run(o), 0) << stderr_;
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0xff0000ffu), seen.end()) << "the small window showed the 1x picture";
    EXPECT_EQ(seen.back(), 0x00ff00ffu) << "the grown window shows the 3x picture";
}

}  // namespace
