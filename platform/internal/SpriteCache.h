#pragma once

// Turned and mirrored pictures drawn from sprites: SDL's software renderer draws such a quad as two triangles,
// several times slower than the blended copy of a texture already turned. A sprite is the quad drawn once, by the
// renderer's own triangles, into a texture of its own; frame after frame the quad is then a plain copy of it.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/Geometry.h"

namespace platform::render {

// How a quad stands when drawn from a sprite. Its turn is rounded to the nearest of SpriteCache::kTurns steps
// of a whole turn, about the rectangle's centre, and it is then moved by less than half a pixel each way so
// that the rectangle's first corner (its minX, minY) lands on a whole pixel: every quad whose turn and sizes
// round alike (the turn to its step, the sides' lengths to 1/4096 of a pixel a point), wherever it stands, is the
// same sprite moved by whole pixels.
struct SpritePlacement {
    bool usable = false;  // false for a sheared or empty quad, which keeps to the triangles
    AffineTransform m;    // the quad's transform as the sprite shows it
    int turn = 0;         // which step of the turn
    float across = 0, down = 0;  // the pixels one point of the rectangle spans along its two sides (down < 0 mirrored)
    int x = 0, y = 0;            // the whole pixel the rectangle's first corner lands on
};

class SpriteCache {
public:
    // Steps of a whole turn: 1.4 degrees each. A flying arrow, which turns a little every frame, makes a new sprite
    // only when its turn passes into the next step; a still figure keeps its sprites.
    static constexpr int kTurns = 256;
    // Sprites not drawn for this many frames are let go.
    static constexpr unsigned long long kFramesKept = 90;
    // Beyond this many bytes of sprites the ones drawn longest ago go, down to it.
    static constexpr size_t kBudget = 4u << 20;
    // A quad asked for again within this many frames has its sprite made: a figure redrawn now and then, as the
    // areas that change reach it, gets its sprites too.
    static constexpr unsigned long long kFramesAsked = 30;

    SpriteCache() = default;
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    static SpritePlacement place(const AffineTransform& m, const Rect& r);
    // The placement of the same quad turned `steps` more steps about its centre.
    static SpritePlacement turned(const SpritePlacement& p, const Rect& r, int steps);
    // The pixels the sprite of a placement may cover: the rectangle with `borderX` and `borderY` points more at
    // each side (the texture's transparent border), rounded outwards with a pixel to spare.
    static SDL_Rect reach(const SpritePlacement& p, const Rect& r, float borderX, float borderY);

    // Draws the quad showing `picture` (a number that tells its texels from any other's) with `color` as its colour
    // and alpha mod, from its sprite, and returns true. A quad first asked for in this frame (none like it in the
    // kFramesAsked frames before) is not drawn: false tells the caller to draw its triangles at the placement. A
    // quad asked for again in a later frame has its sprite made first: `draw` is called with the current target a
    // scratch texture cleared to transparent, the transform the quad is to be drawn with there, and the area of
    // the scratch that counts; it must draw the quad into it without blending, so that the sprite holds the
    // picture's own samples with their alpha.
    using Drawer = std::function<void(const AffineTransform& m, const SDL_Rect& area)>;
    bool draw(SDL_Renderer* renderer, uint64_t picture, const SpritePlacement& p, const Rect& r, float borderX,
              float borderY, SDL_Color color, unsigned long long frame, const Drawer& draw);
    // Makes the sprite of a placement now, if there is none: between frames, for the step a turning quad is about
    // to reach. Returns whether it made one.
    bool prepare(SDL_Renderer* renderer, uint64_t picture, const SpritePlacement& p, const Rect& r, float borderX,
                 float borderY, unsigned long long frame, const Drawer& draw);
    // Lets go of the sprites unused for kFramesKept frames, and of the oldest beyond kBudget.
    void sweep(unsigned long long frame);
    void clear();

    size_t size() const { return sprites_.size(); }
    size_t bytes() const { return bytes_; }
    // Sprites made so far, and quads drawn by their triangles for want of one.
    int built() const { return built_; }
    int missed() const { return missed_; }

private:
    // A placement's transform from its turn and sides, its rectangle's centre standing at `centre`.
    static SpritePlacement standing(SpritePlacement p, const Rect& r, SDL_FPoint centre);
    struct Key {
        uint64_t picture = 0;
        int turn = 0;
        float across = 0, down = 0, width = 0, height = 0;
        bool operator==(const Key& o) const {
            return picture == o.picture && turn == o.turn && across == o.across && down == o.down &&
                   width == o.width && height == o.height;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Sprite {
        SDL_Texture* texture = nullptr;  // null when the quad left every pixel transparent
        SDL_Rect at{};                   // its pixels, from the whole pixel the first corner lands on
        size_t bytes = 0;
        unsigned long long lastUsed = 0;
    };

    Sprite build(SDL_Renderer* renderer, const SpritePlacement& p, const Rect& r, float borderX, float borderY,
                 const Drawer& draw);
    void drop(Sprite& s);

    std::unordered_map<Key, Sprite, KeyHash> sprites_;
    std::unordered_map<Key, unsigned long long, KeyHash> asked_;  // quads without a sprite, and when last asked for
    size_t bytes_ = 0;
    int built_ = 0;
    int missed_ = 0;
    SDL_Texture* scratch_ = nullptr;
    int scratchW_ = 0, scratchH_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace platform::render
