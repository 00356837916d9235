#pragma once

// Shared between the SDL-side files of the platform (pictures, text, renderer, window loop). Game code never
// includes this header.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Geometry.h"
#include "platform/View.h"

namespace platform {

class Image;
class Label;

namespace render {

// Every picture the renderer draws carries a transparent border of this many pixels on each side. SDL's software
// renderer samples rotated triangles nearest-neighbour and never reaches the last texel row and column, so the
// border is what it drops; the border's colour is bled in from the edge so that filtering renderers do not pull
// black into the edge either.
constexpr int kBorder = 1;

// Converts any surface to straight-alpha ARGB8888 with the border above. The source is left untouched.
SDL_Surface* preparePicture(SDL_Surface* source);

// Rasterised text: white glyphs with straight alpha (tinted when drawn), with the border above. Null for an
// empty text. The caller owns the surface.
SDL_Surface* rasteriseText(const std::string& utf8, const std::string& family, int pixelSize);

// The font file used for a family name (the family itself when installed, else a similar free font).
std::string fontFileForFamily(const std::string& family);

// The size in texels of a bordered texture without its border; zero for a plain colour.
struct Texels {
    int width = 0;
    int height = 0;
    bool opaque = false;  // every inner texel fully opaque
};

// Draws view trees into one SDL renderer, keeping that renderer's textures between frames.
class SceneRenderer {
public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws root with its top left at (originX, originY) pixels and `scale` pixels per point. Only the viewport
    // (pixels) is considered visible: quads wholly outside it are skipped.
    void draw(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport);

    // Draws root like draw() into the current render target, which must still hold what the previous call left
    // there: only the areas where something changed since then are cleared and drawn again. Everything is
    // redrawn (the whole target cleared to black first) when `full` is set, on the first call, when the scale,
    // origin or viewport differ from the last call, when the views changed their stacking order, or when the
    // changes cover more than half the viewport.
    void drawIncremental(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport,
                         bool full);
    // The areas the last drawIncremental redrew: the viewport after a full redraw, none when nothing changed.
    const std::vector<SDL_Rect>& dirtyRects() const { return dirty_; }
    bool lastDrawWasFull() const { return lastFull_; }

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    size_t cachedTextureCount() const { return images_.size() + texts_.size(); }
    // Quads drawn and skipped by the last draw(), for tests and benchmarks.
    int drawnQuads() const { return drawn_; }
    int skippedQuads() const { return skipped_; }

private:
    struct ImageEntry {
        std::weak_ptr<const Image> image;
        SDL_Texture* texture = nullptr;
        bool opaque = false;
        int fileScale = 0;  // which of the picture's files the texture holds
        int width = 0;      // its texels, without the border
        int height = 0;
    };
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        int width = 0;   // pixels, without the border
        int height = 0;
        unsigned long long lastUsed = 0;
        uint64_t content = 0;  // tells this text from another whose texture came to the same address
    };

    // One quad of a frame, as drawn: which view and which of its parts (0 fill, 1 picture, 2 text shadow, 3
    // text), the pixels it may touch, and a digest of what it shows there.
    struct Quad {
        const View* view = nullptr;
        int part = 0;
        AffineTransform m;
        Rect rect;
        SDL_Texture* texture = nullptr;
        SDL_Color color{};
        Texels texels;
        SDL_Rect box{};
        uint64_t look = 0;
        // SDL's software renderer resamples a stretched picture from wherever its clip rectangle starts, so
        // such a quad is only ever redrawn whole: an area that reaches into it grows to cover it.
        bool whole = false;
    };

    void collect(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport);
    void record(const View& view, int part, const AffineTransform& m, const Rect& r, SDL_Texture* texture,
                SDL_Color color, Texels texels, uint64_t content);
    // Draws the collected quads that reach into clip (all of them without one), back to front.
    void paint(const SDL_Rect* clip);
    // The areas where this frame's quads differ from the last frame's; false when the difference cannot be
    // drawn piecewise (the stacking order changed).
    bool changedAreas(std::vector<SDL_Rect>& out) const;
    void drawView(const View& view, const AffineTransform& parent, float parentAlpha);
    const ImageEntry& textureFor(const std::shared_ptr<Image>& image);
    const TextEntry* textFor(const Label& label, int pixelSize);
    void drawLabel(const Label& label, const AffineTransform& m, float alpha, const Rect& bounds);
    // Draws r mapped by m (a bordered texture's inner texels covering r exactly), or skips it when it lies wholly
    // outside the viewport. Returns true when done with it (drawn or skipped); with cullOnly it draws nothing and
    // returns false for a quad that would show.
    bool quad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color, Texels texels = {},
              bool cullOnly = false);
    void sweep();

    SDL_Renderer* renderer_;
    bool software_ = false;
    int pictureScale_ = 1;  // the scale whose picture files this frame draws
    SDL_Rect viewport_{};
    std::unordered_map<const Image*, ImageEntry> images_;
    std::unordered_map<std::string, TextEntry> texts_;
    unsigned long long frame_ = 0;
    std::vector<Quad> quads_;     // this frame's
    std::vector<Quad> previous_;  // what the target holds, from the last drawIncremental
    bool havePrevious_ = false;
    float lastScale_ = 0, lastOriginX_ = 0, lastOriginY_ = 0;
    std::vector<SDL_Rect> dirty_;
    SDL_Rect dirtyViewport_{};
    bool lastFull_ = false;
    int drawn_ = 0;
    int skipped_ = 0;
};

// A digest of everything in the tree that shows on screen. Equal digests draw the same picture, so the window
// skips a frame whose digest has not changed even when something off the tree asked for a redraw.
uint64_t treeSignature(const View& root);

// The offscreen target used by renderOffscreen, kept per scale so textures survive between frames. Draws root
// and leaves the pixels in the returned surface (ARGB8888, the format SDL blends fastest), valid until the next
// call at that scale.
SDL_Surface* drawOffscreen(const View& root, int scale);

// Where the 480 × 320 screen sits in a window of the given pixel size: as large as fits without distortion,
// centred, with black bars on the other sides.
struct Letterbox {
    float scale = 1;  // pixels per point
    SDL_Rect box{0, 0, 480, 320};
    // Window pixels to screen points; nullopt outside the screen.
    std::optional<Point> toScreen(float px, float py) const;
};
Letterbox fitScreen(int pixelWidth, int pixelHeight);

// The picture files (1, 2 or 3) that look sharpest on an output of this many pixels per point: the next whole
// scale up, so that a picture is scaled down rather than blown up.
int pictureScaleFor(float pixelsPerPoint);

// The first window size, as a whole multiple of 480 × 320: the largest that fits 85% of the usable display, at
// least 1.
int firstWindowScale(int usableWidth, int usableHeight);

// Frees the offscreen targets and the font cache (before SDL_Quit).
void shutdown();
void shutdownText();

}  // namespace render
}  // namespace platform
