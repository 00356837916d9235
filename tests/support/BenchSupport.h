#pragma once

// What the benchmarks share: the floor every frame is measured against, and a two-player match set up the way
// the home screen sets one up.

#include <SDL.h>

#include <memory>
#include <vector>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"
#include "shell/KestrinAppDelegate.h"

namespace bench {

// An opaque full-screen texture copied into a software target of the same size, the least a frame can cost.
struct Floor {
    SDL_Surface* target;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    explicit Floor(int scale) {
        const int w = 480 * scale, h = 320 * scale;
        target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(target);
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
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

// A two-player match inside the application's root view on a fresh virtual clock, 0.2 s in (the blue figure
// has turned towards the red one by then).
struct TwoPlayerMatch {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::View> root;
    std::shared_ptr<KSHomeScreen> home;
    std::shared_ptr<KSGameView> game;

    explicit TwoPlayerMatch(unsigned long long seed) {
        const platform::Rect screen(0, 0, 480, 320);
        platform::RunLoop::main().reset();
        KSArrow::resetForTests();
        KSPlayer::initNewGame();
        platform::seedRandom(seed);
        window = platform::Window::create();
        root = platform::View::create(screen);
        window->addSubview(root);
        KestrinAppDelegate::shared().setRootView(root);
        home = KSHomeScreen::create(screen);
        game = KSGameView::create(screen);
        for (const auto& child : std::vector<platform::View::Ptr>(root->subviews())) child->removeFromSuperview();
        root->addSubview(game);
        game->load();
        game->addPlayer();
        game->showHealth();
        platform::RunLoop::main().runUntil(0.2);
    }
    ~TwoPlayerMatch() {
        game.reset();
        KestrinAppDelegate::shared().setRootView(nullptr);
        root.reset();
        window.reset();
        platform::RunLoop::main().reset();
        KSArrow::resetForTests();
    }
    TwoPlayerMatch(const TwoPlayerMatch&) = delete;
    TwoPlayerMatch& operator=(const TwoPlayerMatch&) = delete;
};

}  // namespace bench
