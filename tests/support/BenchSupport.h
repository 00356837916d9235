#pragma once

// What the benchmarks share: the world they start from, the floor every frame is measured against, and a
// two-player match started the way the home screen starts one.

#include <SDL.h>

#include <memory>
#include <string>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"
#include "shell/KestrinAppDelegate.h"
#include "tests/support/TestWorld.h"

namespace bench {

// An opaque full-screen texture copied into a software target of the same size, the least a frame can cost.
struct Floor {
    SDL_Surface* target;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    // `format` is the target's pixel format: the window's own when the floor stands for a window's frame.
    explicit Floor(int scale, Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
        const int w = 480 * scale, h = 320 * scale;
        target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        renderer = SDL_CreateSoftwareRenderer(target);
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        SDL_FillRect(src, nullptr, 0xff336699u);
        texture = SDL_CreateTextureFromSurface(renderer, src);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_FreeSurface(src);
    }
    ~Floor() {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;
    void frame() {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderFlush(renderer);
    }
};

// The world a benchmark starts from: the tests' world, with the game's pictures kept decoded from one match to the
// next and the log quiet, so that no line is written to the terminal while the clock runs.
inline void resetWorld() {
    testworld::reset(testworld::Pictures::KeepTheGamesOwn);
    platform::setLogSink([](const std::string&) {});
}

// A match of `mode` started as the home screen starts one, inside the application's root view in a fresh world,
// 0.2 s in (the blue figure has turned towards the red one by then).
struct LaunchedMatch {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::View> root;
    std::shared_ptr<KSHomeScreen> home;
    std::shared_ptr<KSGameView> game;

    LaunchedMatch(unsigned long long seed, KSMatchMode mode) {
        const platform::Rect screen(0, 0, 480, 320);
        resetWorld();
        platform::seedRandom(seed);
        window = platform::Window::create();
        root = platform::View::create(screen);
        window->addSubview(root);
        KestrinAppDelegate::shared().setRootView(root);
        home = KSHomeScreen::create(screen);
        game = KSHomeScreen::startMode(mode);
        platform::RunLoop::main().runUntil(0.2);
    }
    ~LaunchedMatch() {
        game.reset();
        home.reset();
        root.reset();
        window.reset();
        resetWorld();
    }
    LaunchedMatch(const LaunchedMatch&) = delete;
    LaunchedMatch& operator=(const LaunchedMatch&) = delete;
};

struct TwoPlayerMatch : LaunchedMatch {
    explicit TwoPlayerMatch(unsigned long long seed) : LaunchedMatch(seed, KSMatchMode::Two) {}
};

}  // namespace bench
