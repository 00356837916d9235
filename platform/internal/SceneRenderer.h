#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Geometry.h"
#include "platform/internal/PackedPicture.h"
#include "platform/internal/QuadSink.h"
#include "platform/internal/SpriteCache.h"

namespace platform {

class View;

namespace render {

// The size in texels of a bordered texture without its border; zero for a plain colour.
struct Texels {
    int width = 0;
    int height = 0;
    bool opaque = false;  // every inner texel fully opaque
};

// Draws view trees into one SDL renderer, keeping that renderer's textures between frames. A frame is first
// collected as a list of quads (each view's background, picture or text, in pixels); that list, compared with
// the last frame's, is also what tells whether anything on screen changed.
class SceneRenderer final : private QuadSink {
public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws root with its top left at (originX, originY) pixels and `scale` pixels per point. Only the viewport
    // (pixels) is considered visible: quads wholly outside it are skipped.
    void draw(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport);

    // Draws root like draw(), unless `full` is clear and the frame's quads are those of the last frame drawn
    // this way with the same scale, origin and viewport: then it draws nothing and returns false.
    bool drawIfChanged(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport,
                       bool full);

    // Draws root like draw() into the current render target, which must still hold what the previous call left
    // there: only the areas where something changed since then are cleared and drawn again. Everything is
    // redrawn (the whole target cleared to black first) when `full` is set, on the first call, when the scale,
    // origin or viewport differ from the last call, when the views changed their stacking order, or when the
    // changes cover more than half the viewport. Returns false when nothing changed and nothing was drawn.
    bool drawIncremental(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport,
                         bool full);
    // The areas the last drawIncremental redrew: the viewport after a full redraw, none when nothing changed.
    const std::vector<SDL_Rect>& dirtyRects() const { return dirty_; }
    bool lastDrawWasFull() const { return lastFull_; }

    // The window's fast path: rasterized views (View::setRasterized) are drawn from tiles kept in `format`, the
    // target's own pixel format, and quads hidden under opaque ones are not drawn. Off, every frame draws every
    // view from its pictures, as offscreen pictures and screenshots do.
    void setLayerCaching(bool on, Uint32 format = SDL_PIXELFORMAT_ARGB8888);
    // Whether a picture's decoded pixels are let go once its texture is made (the window's renderer), so that
    // each picture is kept once.
    void setReleasesPictures(bool on);
    // Opaque pictures of at least this many bytes of texture that only kept layers draw (the backdrops) are kept
    // compressed (PackedPicture) rather than as textures on a software renderer, and turned into the renderer's
    // texels piecewise, only the part a tile needs, when a tile is built; what SDL then draws is the same, texel
    // for texel. 0 keeps every such picture packed; the default leaves small ones as textures.
    void setPackedPictureBytes(size_t bytes) { packedPictureBytes_ = bytes; }
    size_t packedPictureCount() const { return packed_.size(); }
    // Tiles are this many pixels wide and high.
    void setTileSize(int width, int height);
    // Builds up to `most` of the tiles that the next frames will show if the layers keep moving as they did
    // from the frame before the last to the last, so that a travelling camera finds them built. The window
    // calls it when a frame is shown and time is left before the next. Returns how many it built.
    int buildAhead(int most);
    // The work a window does between frames: the tiles above, and the small pictures named but not decoded yet.
    void workAhead();
    // How many the window builds ahead after each frame it shows.
    static constexpr int kTilesAheadPerFrame = 4;
    // The largest screen, in pixels, that builds and keeps a ring of tiles around it while still (a window at
    // scale 2). A larger one keeps only the tiles it shows and a row and a column more: its ring would hold
    // megabytes, and there the few tiles a shot's first frame builds cost little beside drawing its screen.
    static constexpr long long kRingLargest = 960LL * 640;
    // The tiles a layer keeps beyond those on screen and a ring around them are at most twice those, and no
    // more than this many in all (6 MB) unless the screen and ring alone take more.
    static constexpr size_t kKeptTiles = 48;
    // Tiles kept, and tiles built by the last frame, for tests and benchmarks.
    size_t cachedTileCount() const;
    int tilesBuilt() const { return tilesBuilt_; }
    // Of those, the tiles the last frame built by drawing what came to rest over the pixels the tile already
    // held (see drawLayer), for tests and benchmarks.
    int tilesDrawnOver() const { return tilesDrawnOver_; }
    // A tile drawn from at least this many quads (where spent arrows pile up) keeps the pixels it was drawn to,
    // so that an arrow coming to rest in it is drawn over them rather than the tile drawn again from all of them.
    static constexpr size_t kDrawnOverQuads = 8;

    size_t cachedTextureCount() const { return images_.size() + texts_.size(); }
    // How many frames looked for pictures on no screen shown, for tests: a frame where no view came, went, hid or
    // showed does not look.
    int pictureChecks() const { return pictureChecks_; }
    // Whether something drawn in the last frame was gliding, so that the next frame differs even if no setter
    // runs: the window keeps drawing at its refresh only then.
    bool animating() const { return animating_; }
    // How many times a frame walked the tree, for tests: a frame in which nothing changed walks nothing.
    int treeWalks() const { return collects_; }
    // How many times the views of a kept layer were walked, for tests: a still layer is walked once.
    int layerWalks() const { return layerWalks_; }
    // Quads drawn and skipped by the last draw(), for tests and benchmarks.
    int drawnQuads() const { return drawn_; }
    int skippedQuads() const { return skipped_; }
    // Pixels the last frame blended (on the fast path), for tests and benchmarks: blending costs several times a
    // copy.
    long long blendedPixels() const { return blended_; }
    // The turned and mirrored pictures of the window's frames, for tests and benchmarks.
    const SpriteCache& sprites() const { return sprites_; }

private:
    struct ImageEntry {
        std::weak_ptr<const Image> image;
        SDL_Texture* texture = nullptr;
        bool opaque = false;
        int fileScale = 0;  // which of the picture's files the texture holds
        int width = 0;      // its texels, without the border
        int height = 0;
        uint64_t serial = 0;  // tells this texture from any other, even one that came to the same address
        unsigned long long lastUsed = 0;
        // The picture's bordered pixels, compressed, when it is kept packed; `texture` is then a one-texel
        // stand-in that names it in the quads.
        std::shared_ptr<const PackedPicture> packed;
    };
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        int width = 0;   // pixels, without the border
        int height = 0;
        unsigned long long lastUsed = 0;
        uint64_t content = 0;  // tells this text from another whose texture came to the same address
    };

    // One quad of a frame, as drawn: which view and which of its parts (0 fill, 1 picture, 2 text shadow, 3
    // text, 4 text outline), the pixels it may touch, and a digest of what it shows there.
    struct Quad {
        const View* view = nullptr;
        uint64_t part = 0;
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
        // The pixels it covers with opaque colour, empty when it blends.
        SDL_Rect solid{};
        // What its texture shows (a picture's serial), and whether it is drawn from a sprite.
        uint64_t content = 0;
        bool sprite = false;
    };

    // A run of rasterized siblings drawn into tiles: in layer space, the parent's points in pixels with the
    // parent's origin at pixel (0, 0).
    // A tile is kept as a few rectangular pieces, each a bordered texture as pictures are: where it is opaque the
    // piece is copied, elsewhere blended, and where nothing was drawn there is no piece. The rows of a tile are
    // cut into runs of empty, opaque and partly covered rows, and a run of partly covered rows is cut again into
    // columns: a health bar's opaque middle beside the gap between the bars is then a copy and a piece of nothing.
    struct Piece {
        SDL_Texture* texture = nullptr;
        SDL_Rect rect{};  // pixels of the tile
        bool opaque = false;
        uint64_t serial = 0;
    };
    struct Tile {
        std::vector<Piece> pieces;
        unsigned long long lastUsed = 0;
        // The bordered pixels its quads were drawn to, as read back before they were cut into pieces; kept only
        // for a tile of kDrawnOverQuads quads or more.
        std::vector<uint32_t> drawn;
    };
    struct Layer {
        uint64_t digest = 0;
        unsigned long long lastUsed = 0;
        std::unordered_map<uint64_t, Tile> tiles;  // by column and row
        // The quads of its views as last walked, and what they were walked at: they stand for the views while
        // the views' subtree revision stays and nothing in them glides.
        std::vector<Quad> content;
        bool walked = false;
        bool animated = false;
        unsigned long long revision = 0;
        size_t count = 0, lent = 0;
        const View* last = nullptr;
        float a = 0, d = 0, alpha = 0;
        SDL_Rect extent{};  // the pixels its quads reach, in layer space
        // Where it stood on screen in the last frame it was drawn in, and how far it had moved since the frame
        // before, in whole pixels.
        int ox = 0, oy = 0, vx = 0, vy = 0;
        unsigned long long shownAt = 0;
        SDL_Rect screen{};
    };

    // Where and how the last frame was laid out; a frame laid out otherwise shares nothing with it.
    struct Layout {
        float scale = 0, originX = 0, originY = 0;
        SDL_Rect viewport{};
        bool operator==(const Layout& o) const;
    };

    void collect(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport);
    bool unchanged(const View& root, const Layout& layout) const;
    // Draws the view and its subviews from `firstChild` on (the earlier ones drawn in a layer before it).
    void drawView(const View& view, const AffineTransform& parent, float parentAlpha, size_t firstChild = 0);
    void picture(const View& view, const std::shared_ptr<Image>& image, const AffineTransform& toPixels,
                 const Rect& rect, float alpha) override;
    void text(const Label& label, const AffineTransform& toPixels, const Rect& bounds, float alpha) override;
    // Draws children[from, to), all rasterized, from the tiles of their layer.
    // `tail`, when given, is the sibling after them, a container whose first `lent` subviews, all rasterized,
    // join the layer (see drawView).
    void drawLayer(const std::vector<std::shared_ptr<View>>& children, size_t from, size_t to, const View* tail,
                   size_t lent, const AffineTransform& m, float alpha);
    // Builds the tile at (column, row) from the quads of `content` that reach into it. With `onto`, the pixels a
    // kept tile holds (taken from it), only the quads of `content` from index `from` on are drawn, over those
    // pixels: the quads before them are in the pixels already.
    Tile buildTile(const std::vector<Quad>& content, int column, int row, std::vector<uint32_t>* onto = nullptr,
                   size_t from = 0);
    void dropTile(Tile& tile);
    void dropScratch();
    // Whether r is wholly covered by the opaque quads from index `from` on.
    bool covered(const SDL_Rect& r, size_t from) const;
    // The parts of r those quads leave uncovered.
    void uncovered(const SDL_Rect& r, size_t from, std::vector<SDL_Rect>& left) const;
    void record(const View& view, uint64_t part, const AffineTransform& m, const Rect& r, SDL_Texture* texture,
                SDL_Color color, Texels texels, uint64_t content);
    // Draws the collected quads that reach into clip (all of them without one), back to front.
    void paint(const SDL_Rect* clip);
    // The areas where this frame's quads differ from the last frame's; false when the difference cannot be
    // drawn piecewise (the stacking order changed).
    bool changedAreas(std::vector<SDL_Rect>& out) const;
    // The areas where `quads` differ from `previous`; false when their stacking order changed. With `wholeQuads`,
    // an area that reaches into a quad drawn only whole takes in all of it.
    static bool differences(const std::vector<Quad>& previous, const std::vector<Quad>& quads,
                            std::vector<SDL_Rect>& out, bool wholeQuads);
    // The quads of `quads` not in `previous` (`added`, by index), and the boxes, old and new, of those that went
    // or changed (`changed`); false when the stacking order of those in both changed.
    static bool additions(const std::vector<Quad>& previous, const std::vector<Quad>& quads,
                          std::vector<bool>& added, std::vector<SDL_Rect>& changed);
    // This frame becomes the one the next is compared with.
    void keepFrame(const Layout& layout);
    const ImageEntry& textureFor(const std::shared_ptr<Image>& image);
    // The label's text rasterised at pixelSize: white glyphs, or with `tint` glyphs already in that colour; with
    // `outline` above 0, the text's outline grown by that many pixels (see rasteriseText) instead of its glyphs.
    const TextEntry* textFor(const Label& label, int pixelSize, const SDL_Color* tint = nullptr, int outline = 0);

    // Draws r mapped by m (a bordered texture's inner texels covering r exactly), or skips it when it lies wholly
    // outside the viewport. Returns true when done with it (drawn or skipped); with cullOnly it draws nothing and
    // returns false for a quad that would show.
    bool quad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color, Texels texels = {},
              bool cullOnly = false);
    // The two ways quad() draws: an upright quad as a rectangle copy or fill, any other as two triangles.
    bool copyQuad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color, Texels texels,
                  bool cullOnly);
    bool geometryQuad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color,
                      Texels texels, bool cullOnly, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
    // The window's way with a turned or mirrored picture: a copy of its sprite.
    void spriteQuad(const Quad& q);
    // What draws a quad's sprite: its triangles, into the sprite's scratch.
    SpriteCache::Drawer spriteDrawer(const Quad& q);
    void sweep();
    void dropPicture(ImageEntry& entry);
    // The texture to copy `src` of `texture` from: the texture itself, or for a packed picture a scratch holding
    // that part (and a texel around it) in the renderer's texels, `src` moved into it.
    SDL_Texture* unpacked(SDL_Texture* texture, SDL_Rect& src);
    // Lets go of the textures of pictures whose views are all off the window's tree or hidden in it.
    void dropPicturesNotShown();

    SDL_Renderer* renderer_;
    bool software_ = false;
    int pictureScale_ = 1;  // the scale whose picture files this frame draws
    SDL_Rect viewport_{};
    std::unordered_map<const Image*, ImageEntry> images_;
    // The view tree's shown revision when dropPicturesNotShown last looked, and whether a kept layer has let go
    // of what it drew since.
    unsigned long long shownChecked_ = ~0ull;
    bool layersLetGo_ = false;
    int pictureChecks_ = 0;
    std::unordered_map<std::string, TextEntry> texts_;
    uint64_t textures_ = 0;  // picture textures made so far
    unsigned long long frame_ = 0;
    std::vector<Quad> quads_;     // this frame's
    std::vector<Quad> previous_;  // the last frame drawn by drawIfChanged or drawIncremental
    bool havePrevious_ = false;
    // Whether the current target still holds the previous frame, so that drawIncremental may build on it.
    bool targetHoldsPrevious_ = false;
    Layout last_;
    std::vector<SDL_Rect> dirty_;
    bool lastFull_ = false;
    int drawn_ = 0;
    int skipped_ = 0;
    long long blended_ = 0;
    bool cacheLayers_ = false;
    bool releasePictures_ = false;
    bool inLayer_ = false;  // collecting a layer's own quads
    Uint32 tileFormat_ = SDL_PIXELFORMAT_ARGB8888;
    int tileW_ = 255, tileH_ = 128;
    std::unordered_map<const View*, Layer> layers_;
    int tilesBuilt_ = 0;
    int tilesDrawnOver_ = 0;
    bool bigLayerMoved_ = false;  // in the frame being collected
    SDL_Texture* scratchTarget_ = nullptr;  // where tiles are drawn
    SDL_Surface* scratchPixels_ = nullptr;  // and read back
    size_t packedPictureBytes_ = 1 << 20;
    std::unordered_map<const SDL_Texture*, const PackedPicture*> packed_;  // stand-in texture to its packed pixels
    SDL_Texture* unpackTarget_ = nullptr;  // the scratch a packed picture's part is turned into texels in
    int unpackW_ = 0, unpackH_ = 0;
    int collects_ = 0;
    int aheadBuilt_ = 0;
    int layerWalks_ = 0;
    bool animating_ = false;
    bool screenRoot_ = false;
    // The root and drawing revision of the frame being collected, and of the last frame kept.
    const View* collectedRoot_ = nullptr;
    unsigned long long collectedRevision_ = 0;
    const View* lastRoot_ = nullptr;
    unsigned long long lastRevision_ = 0;
    // The opaque quads of this frame, by index: those whose `solid` is not empty.
    std::vector<size_t> solids_;
    // Scratch lists of rectangles for uncovered() and paint(), kept so that a frame allocates nothing for them.
    mutable std::vector<SDL_Rect> scratchRects_;
    std::vector<SDL_Rect> leftRects_;
    SpriteCache sprites_;
    // Where each turned quad stood last (its view and part: the frame and its step), and the quads whose next
    // step the window makes between frames: a flying arrow turns into a new step every few frames.
    struct Turning {
        unsigned long long frame = 0;
        int turn = 0;
        int direction = 0;  // the steps of its last turn
    };
    std::unordered_map<uint64_t, Turning> turning_;
    struct SpriteAhead {
        Quad quad;
        SpritePlacement placement;
    };
    std::vector<SpriteAhead> spritesAhead_;
};

}  // namespace render
}  // namespace platform
