// Draws view trees with SDL's renderer: into the window (WindowDriver) or into an offscreen surface
// (OffscreenRenderer).

#include "platform/internal/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/View.h"
#include "platform/internal/Hash.h"
#include "platform/internal/Letterbox.h"
#include "platform/internal/PicturePreparation.h"
#include "platform/internal/PixelTransform.h"
#include "platform/internal/TextRasteriser.h"

namespace platform::render {

namespace {

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

SDL_Color toSDL(Color c, float alpha) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)}; }

bool meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect hull(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

long long area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// The texels [first, last) of a row of `count` texels, each `step` pixels wide from `origin`, that reach into
// the pixels from `from` to `to`.
std::pair<int, int> texelSpan(float from, float to, float origin, float step, int count) {
    int first = std::clamp(static_cast<int>(std::floor((from - origin) / step)), 0, count);
    int last = std::clamp(static_cast<int>(std::ceil((to - origin) / step)), first, count);
    return {first, last};
}

}  // namespace

bool SceneRenderer::Layout::operator==(const Layout& o) const {
    return scale == o.scale && originX == o.originX && originY == o.originY && sameRect(viewport, o.viewport);
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SceneRenderer::~SceneRenderer() {
    dropScratch();
    for (auto& [key, layer] : layers_)
        for (auto& [index, tile] : layer.tiles) dropTile(tile);
    for (auto& [key, e] : images_) dropPicture(e);
    if (unpackTarget_) SDL_DestroyTexture(unpackTarget_);
    for (auto& [key, e] : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
}

void SceneRenderer::collect(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport) {
    ++frame_;
    ++collects_;
    animating_ = false;
    screenRoot_ = root.isScreenRoot();
    collectedRoot_ = &root;
    collectedRevision_ = View::drawingRevision();
    drawn_ = skipped_ = 0;
    blended_ = 0;
    viewport_ = viewport;
    pictureScale_ = pictureScaleFor(scale);
    quads_.clear();
    // What the last frame left to make between frames, and did not get to, would name textures that may be gone.
    spritesAhead_.clear();
    tilesBuilt_ = 0;
    tilesDrawnOver_ = 0;
    bigLayerMoved_ = false;
    // Which pictures are on no screen shown changes only when a view came, went, hid or showed, a picture
    // went, or a kept layer let go of what it drew: on the other frames there is nothing to look for.
    if (screenRoot_ && (View::shownRevision() != shownChecked_ || layersLetGo_)) {
        shownChecked_ = View::shownRevision();
        layersLetGo_ = false;
        dropPicturesNotShown();
    }
    AffineTransform toPixels{scale, 0, 0, scale, originX, originY};
    drawView(root, toPixels, 1.f);
    solids_.clear();
    if (cacheLayers_)
        for (size_t i = 0; i < quads_.size(); ++i)
            if (quads_[i].solid.w > 0 && quads_[i].solid.h > 0) solids_.push_back(i);
    sweep();
}

void SceneRenderer::dropScratch() {
    if (scratchTarget_) SDL_DestroyTexture(scratchTarget_);
    if (scratchPixels_) SDL_FreeSurface(scratchPixels_);
    scratchTarget_ = nullptr;
    scratchPixels_ = nullptr;
}

void SceneRenderer::setLayerCaching(bool on, Uint32 format) {
    cacheLayers_ = on;
    tileFormat_ = format;
    dropScratch();
    sprites_.clear();
    turning_.clear();
    spritesAhead_.clear();
    for (auto& [key, layer] : layers_)
        for (auto& [index, tile] : layer.tiles) dropTile(tile);
    layers_.clear();
    layersLetGo_ = true;
}

void SceneRenderer::setReleasesPictures(bool on) { releasePictures_ = on; }

void SceneRenderer::setTileSize(int width, int height) {
    tileW_ = std::max(8, width);
    tileH_ = std::max(8, height);
    setLayerCaching(cacheLayers_, tileFormat_);
}

size_t SceneRenderer::cachedTileCount() const {
    size_t n = 0;
    for (const auto& [key, layer] : layers_) n += layer.tiles.size();
    return n;
}

void SceneRenderer::dropTile(Tile& tile) {
    for (Piece& piece : tile.pieces)
        if (piece.texture) SDL_DestroyTexture(piece.texture);
    tile.pieces.clear();
    tile.drawn = {};
}

bool SceneRenderer::covered(const SDL_Rect& r, size_t from) const {
    std::vector<SDL_Rect> left;
    uncovered(r, from, left);
    return left.empty();
}

void SceneRenderer::uncovered(const SDL_Rect& r, size_t from, std::vector<SDL_Rect>& left) const {
    // What is left of r once every later opaque quad is taken away.
    left.assign(1, r);
    std::vector<SDL_Rect>& next = scratchRects_;
    auto it = std::lower_bound(solids_.begin(), solids_.end(), from);
    for (; it != solids_.end() && !left.empty(); ++it) {
        const SDL_Rect& s = quads_[*it].solid;
        // Most opaque quads lie elsewhere on the screen.
        if (!meets(r, s)) continue;
        next.clear();
        for (const SDL_Rect& a : left) {
            if (!meets(a, s)) {
                next.push_back(a);
                continue;
            }
            const int ax1 = a.x + a.w, ay1 = a.y + a.h, sx1 = s.x + s.w, sy1 = s.y + s.h;
            const int top = std::max(a.y, s.y), bottom = std::min(ay1, sy1);
            if (s.y > a.y) next.push_back({a.x, a.y, a.w, s.y - a.y});
            if (sy1 < ay1) next.push_back({a.x, sy1, a.w, ay1 - sy1});
            if (s.x > a.x) next.push_back({a.x, top, s.x - a.x, bottom - top});
            if (sx1 < ax1) next.push_back({sx1, top, ax1 - sx1, bottom - top});
        }
        left.swap(next);
    }
}

void SceneRenderer::keepFrame(const Layout& layout) {
    previous_.swap(quads_);
    havePrevious_ = true;
    last_ = layout;
    lastRoot_ = collectedRoot_;
    lastRevision_ = collectedRevision_;
}

void SceneRenderer::draw(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport) {
    collect(root, scale, originX, originY, viewport);
    paint(nullptr);
    // Whatever target this went to, the next piecewise frame cannot build on it.
    targetHoldsPrevious_ = false;
}

bool SceneRenderer::drawIfChanged(const View& root, float scale, float originX, float originY,
                                  const SDL_Rect& viewport, bool full) {
    const Layout layout{scale, originX, originY, viewport};
    if (!full && unchanged(root, layout)) {
        drawn_ = skipped_ = 0;
        blended_ = 0;
        return false;
    }
    collect(root, scale, originX, originY, viewport);
    if (!full && havePrevious_ && layout == last_) {
        std::vector<SDL_Rect> areas;
        if (changedAreas(areas) && areas.empty()) return false;
    }
    paint(nullptr);
    targetHoldsPrevious_ = false;
    keepFrame(layout);
    return true;
}

bool SceneRenderer::unchanged(const View& root, const Layout& layout) const {
    // Nothing on screen changed since the last frame: no setter ran in the window's tree, and nothing drawn
    // was gliding. Only a window's tree counts its changes, so any other root is always walked.
    return root.isScreenRoot() && havePrevious_ && &root == lastRoot_ && layout == last_ && !animating_ &&
           View::drawingRevision() == lastRevision_;
}

bool SceneRenderer::drawIncremental(const View& root, float scale, float originX, float originY,
                                    const SDL_Rect& viewport, bool full) {
    const Layout layout{scale, originX, originY, viewport};
    if (!full && targetHoldsPrevious_ && unchanged(root, layout)) {
        drawn_ = skipped_ = 0;
        blended_ = 0;
        dirty_.clear();
        lastFull_ = false;
        return false;
    }
    collect(root, scale, originX, originY, viewport);
    full = full || !targetHoldsPrevious_ || !(layout == last_) || bigLayerMoved_;
    dirty_.clear();
    if (!full) {
        full = !changedAreas(dirty_);
        long long total = 0;
        for (const SDL_Rect& r : dirty_) total += area(r);
        if (total * 2 > area(viewport)) full = true;
    }
    if (full) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        if (!covered(viewport, 0)) {
            SDL_RenderClear(renderer_);
        } else {
            // Only the bars beside the screen need their black: the opaque quads cover the rest.
            int tw = 0, th = 0;
            SDL_GetRendererOutputSize(renderer_, &tw, &th);
            const SDL_Rect bars[4] = {{0, 0, tw, viewport.y},
                                      {0, viewport.y + viewport.h, tw, th - viewport.y - viewport.h},
                                      {0, viewport.y, viewport.x, viewport.h},
                                      {viewport.x + viewport.w, viewport.y, tw - viewport.x - viewport.w, viewport.h}};
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
        }
        SDL_RenderSetClipRect(renderer_, &viewport);
        paint(nullptr);
        dirty_.assign(1, viewport);
    } else {
        for (const SDL_Rect& r : dirty_) {
            SDL_RenderSetClipRect(renderer_, &r);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            if (!covered(r, 0)) SDL_RenderFillRect(renderer_, &r);
            paint(&r);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    lastFull_ = full;
    targetHoldsPrevious_ = true;
    keepFrame(layout);
    return full || !dirty_.empty();
}

namespace {

// A point q of the view maps into its parent as centre + T(q − centre of bounds).
AffineTransform ownToPixels(const View& view, const AffineTransform& parent) {
    const Rect bounds = view.presentationBounds();
    const Point center = view.presentationCenter();
    const AffineTransform t = view.presentationTransform();
    const Point bc = bounds.center();
    AffineTransform local{t.a,
                          t.b,
                          t.c,
                          t.d,
                          center.x + t.tx - (t.a * bc.x + t.c * bc.y),
                          center.y + t.ty - (t.b * bc.x + t.d * bc.y)};
    return then(local, parent);
}

// A view that draws nothing now, so that it may stand inside a layer's run without breaking it (the match's
// empty stand of targets between the sky and the arrows).
bool drawsNothing(const View& v) {
    return v.isHidden() || (v.subviews().empty() && v.backgroundColor().a <= 0 && !v.drawsOwnContent());
}

// How many of a container's first subviews may join the layer of the siblings before it: the container itself
// draws nothing of its own and shows its subviews as they are, and those subviews lie still or are hidden (spent
// arrows, before the one in flight). Zero when it may not.
size_t lendableSubviews(const View& v) {
    if (v.isRasterized() || v.isHidden() || v.backgroundColor().a > 0 || v.drawsOwnContent() ||
        v.presentationAlpha() != 1.f || v.isAnimating())
        return 0;
    size_t n = 0;
    for (const auto& child : v.subviews()) {
        if (!child->isRasterized() && !child->isHidden()) break;
        ++n;
    }
    return n;
}

}  // namespace

void SceneRenderer::drawView(const View& view, const AffineTransform& parent, float parentAlpha, size_t firstChild) {
    if (view.isHidden()) return;
    // A view gliding, even one faded out for now, changes the screen without a setter: frames keep coming.
    if (!animating_ && view.isAnimating()) animating_ = true;
    const float alpha = parentAlpha * view.presentationAlpha();
    if (alpha <= 0) return;

    const Rect bounds = view.presentationBounds();
    const AffineTransform m = ownToPixels(view, parent);

    if (view.backgroundColor().a > 0)
        record(view, 0, m, bounds.standardized(), nullptr, toSDL(view.backgroundColor(), alpha), {}, 0);
    view.emitQuads(*this, m, bounds, alpha);
    const auto& children = view.subviews();
    // A layer of tiles stands for its views only where it is shown as it was drawn: upright, at the same size
    // both ways, not faded.
    const bool layers = cacheLayers_ && !inLayer_ && isUpright(m) && m.a == m.d && alpha == 1.f;
    for (size_t i = firstChild; i < children.size();) {
        if (!layers || !children[i]->isRasterized() || children[i]->isHidden()) {
            drawView(*children[i], m, alpha);
            ++i;
            continue;
        }
        // A run of rasterized siblings, through those that draw nothing; the container after it lends it its
        // still first subviews, and its other subviews are drawn over the layer as usual.
        size_t j = i + 1;
        while (j < children.size() && (children[j]->isRasterized() || drawsNothing(*children[j]))) ++j;
        const View* tail = nullptr;
        size_t lent = 0;
        if (j < children.size() && (lent = lendableSubviews(*children[j])) > 0) tail = children[j].get();
        drawLayer(children, i, j, tail, lent, m, alpha);
        if (tail) drawView(*tail, m, alpha, lent), ++j;
        i = j;
    }
}

void SceneRenderer::drawLayer(const std::vector<std::shared_ptr<View>>& children, size_t from, size_t to,
                              const View* tail, size_t lent, const AffineTransform& m, float alpha) {
    // The layer's quads, none culled: a tile may be built anywhere the camera goes. Layer space is the parent's
    // at its scale with its origin at pixel (0, 0); on screen the layer stands at the parent's origin rounded to
    // a whole pixel, so that its tiles are plain copies.
    Layer& layer = layers_[children[from].get()];
    layer.lastUsed = frame_;
    // The layer's views are walked again only when something in them changed since: a field of spent arrows
    // costs nothing from frame to frame while it lies still.
    unsigned long long revision = 0;
    for (size_t k = from; k < to; ++k) revision = std::max(revision, children[k]->subtreeRevision());
    const View* last = children[to - 1].get();
    // The revision of what the layer held when last walked: when only views lent after those changed (arrows
    // coming to rest), just those are walked, their quads after the ones kept.
    unsigned long long held = revision;
    if (tail) {
        revision = std::max(revision, tail->ownRevision());
        held = revision;
        for (size_t k = 0; k < lent; ++k) {
            const unsigned long long r = tail->subviews()[k]->subtreeRevision();
            revision = std::max(revision, r);
            if (k < layer.lent) held = std::max(held, r);
        }
        last = tail->subviews()[lent - 1].get();
    }
    const bool kept = screenRoot_ && layer.walked && !layer.animated && layer.count == to - from &&
                      layer.a == m.a && layer.d == m.d && layer.alpha == alpha;
    const bool same = kept && layer.revision == revision && layer.lent == lent && layer.last == last;
    const bool grew = kept && !same && tail && layer.lent > 0 && lent > layer.lent && held <= layer.revision &&
                      tail->subviews()[layer.lent - 1].get() == layer.last;
    if (!same) {
        ++layerWalks_;
        std::vector<Quad> outside;
        outside.swap(quads_);
        const SDL_Rect screen = viewport_;
        viewport_ = {-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
        inLayer_ = true;
        const bool animatingBefore = animating_;
        animating_ = false;
        const AffineTransform inLayer{m.a, 0, 0, m.d, 0, 0};
        const size_t heldQuads = grew ? layer.content.size() : 0;
        std::vector<Quad> before;
        if (grew) {
            quads_.swap(layer.content);
            const AffineTransform tm = ownToPixels(*tail, inLayer);
            for (size_t k = layer.lent; k < lent; ++k) drawView(*tail->subviews()[k], tm, alpha);
        } else {
            for (size_t k = from; k < to; ++k) drawView(*children[k], inLayer, alpha);
            if (tail) {
                const AffineTransform tm = ownToPixels(*tail, inLayer);
                for (size_t k = 0; k < lent; ++k) drawView(*tail->subviews()[k], tm, alpha);
            }
            before.swap(layer.content);
            // What the layer drew before may be gone from it now.
            layersLetGo_ = true;
        }
        layer.animated = animating_;
        animating_ = animating_ || animatingBefore;
        inLayer_ = false;
        viewport_ = screen;
        layer.content.swap(quads_);
        quads_.swap(outside);
        layer.walked = true;
        layer.revision = revision;
        layer.count = to - from;
        layer.lent = lent;
        layer.last = last;
        layer.a = m.a, layer.d = m.d, layer.alpha = alpha;

        Hash digest;
        for (const Quad& q : layer.content) digest.add(q.look);
        if (layer.digest != digest.value()) {
            // Only the tiles where something changed are built again: an arrow coming to rest in the field
            // costs the tile or two it lies in, not the screenful of sky around it. Where all that changed in a
            // tile is quads that came, drawn after everything the tile held (an arrow coming to rest on the pile
            // of those before it), a tile that kept its pixels has them drawn over those pixels: the same pixels
            // as the tile drawn again from every arrow in the pile, for the cost of the new ones.
            const std::vector<Quad>& content = layer.content;
            std::vector<bool> added;
            std::vector<SDL_Rect> changed;
            bool local = !layer.tiles.empty();
            if (grew) {
                // The quads kept are as they were; those of the views lent since come after them.
                added.assign(content.size(), false);
                for (size_t k = heldQuads; k < added.size(); ++k) added[k] = true;
            } else {
                local = local && additions(before, content, added, changed);
            }
            std::vector<size_t> came;
            for (size_t k = 0; local && k < added.size(); ++k)
                if (added[k]) came.push_back(k);
            for (auto it = layer.tiles.begin(); it != layer.tiles.end();) {
                const int row = static_cast<int32_t>(it->first >> 32), column = static_cast<int32_t>(it->first);
                const SDL_Rect area{column * tileW_, row * tileH_, tileW_, tileH_};
                bool rebuild = !local;
                for (size_t k = 0; k < changed.size() && !rebuild; ++k) rebuild = meets(changed[k], area);
                size_t first = content.size();
                for (size_t k = 0; k < came.size() && !rebuild && first == content.size(); ++k)
                    if (meets(content[came[k]].box, area)) first = came[k];
                if (!rebuild && first < content.size()) {
                    // Drawn over only if no quad the tile held lies over the first that came.
                    bool over = !it->second.drawn.empty();
                    for (size_t k = first + 1; k < content.size() && over; ++k)
                        if (!added[k] && meets(content[k].box, area)) over = false;
                    if (over) {
                        Tile tile = buildTile(content, column, row, &it->second.drawn, first);
                        dropTile(it->second);
                        it->second = std::move(tile);
                        ++tilesDrawnOver_;
                    }
                    rebuild = !over;
                }
                if (rebuild) {
                    dropTile(it->second);
                    it = layer.tiles.erase(it);
                } else {
                    ++it;
                }
            }
            layer.digest = digest.value();
        }
    }
    const std::vector<Quad>& content = layer.content;
    if (content.empty()) return;
    const SDL_Rect screen = viewport_;
    if (!same) {
        layer.extent = content[0].box;
        for (const Quad& q : content) layer.extent = hull(layer.extent, q.box);
    }
    const SDL_Rect extent = layer.extent;

    const int ox = static_cast<int>(std::lround(m.tx)), oy = static_cast<int>(std::lround(m.ty));
    // How far the layer moved since its last frame: where it will be next is where its tiles are built ahead.
    if (layer.shownAt == frame_ - 1) {
        layer.vx = ox - layer.ox;
        layer.vy = oy - layer.oy;
    } else {
        layer.vx = layer.vy = 0;
    }
    layer.ox = ox, layer.oy = oy, layer.shownAt = frame_;
    layer.screen = screen;
    if (layer.vx != 0 || layer.vy != 0) {
        // A layer covering half the screen moved with the camera: the whole frame is drawn again, and working
        // out which areas changed would be wasted.
        SDL_Rect shown{extent.x + ox, extent.y + oy, extent.w, extent.h}, part;
        if (SDL_IntersectRect(&shown, &screen, &part) && area(part) * 2 > area(screen)) bigLayerMoved_ = true;
    }
    // The tiles that reach into the screen, and only those the layer's quads reach.
    const int x0 = std::max(screen.x - ox, extent.x), x1 = std::min(screen.x + screen.w - ox, extent.x + extent.w);
    const int y0 = std::max(screen.y - oy, extent.y), y1 = std::min(screen.y + screen.h - oy, extent.y + extent.h);
    if (x0 >= x1 || y0 >= y1) return;
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int c0 = floorDiv(x0, tileW_), c1 = floorDiv(x1 - 1, tileW_);
    const int r0 = floorDiv(y0, tileH_), r1 = floorDiv(y1 - 1, tileH_);
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column) {
            const uint64_t index = (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) |
                                   static_cast<uint32_t>(column);
            auto it = layer.tiles.find(index);
            if (it == layer.tiles.end()) it = layer.tiles.emplace(index, buildTile(content, column, row)).first;
            Tile& tile = it->second;
            tile.lastUsed = frame_;
            for (size_t k = 0; k < tile.pieces.size(); ++k) {
                const Piece& piece = tile.pieces[k];
                if (!piece.texture) continue;
                Hash part;
                part.add(index);
                part.add(k);
                const SDL_Rect& r = piece.rect;
                record(*children[from], 4 + (part.value() >> 2),
                       {1, 0, 0, 1, float(ox + column * tileW_ + r.x), float(oy + row * tileH_ + r.y)},
                       Rect(0, 0, float(r.w), float(r.h)), piece.texture, {255, 255, 255, 255},
                       Texels{r.w, r.h, piece.opaque}, piece.serial);
            }
        }
    // The ring around the screen built ahead (see buildAhead) stays while the layer is shown.
    const bool large = static_cast<long long>(screen.w) * screen.h > kRingLargest;
    for (int row = r0 - 1; row <= r1 + 1 && !large; ++row)
        for (int column = c0 - 1; column <= c1 + 1; ++column) {
            if (row >= r0 && row <= r1 && column >= c0 && column <= c1) continue;
            auto it = layer.tiles.find((static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) |
                                       static_cast<uint32_t>(column));
            if (it != layer.tiles.end()) it->second.lastUsed = frame_;
        }
    // A camera that travels leaves tiles behind faster than the sweep lets them go; beyond twice the screen's
    // tiles and a ring of one more, the ones shown longest ago are dropped. Fewer than that, an arrow coming
    // down through the air it went up through would have the tiles it left built again. A middling window keeps
    // no more than kKeptTiles beyond its screen and ring, though, and one larger than kRingLargest only what it
    // shows and a row and a column more: at scale 3 twice the screen is 25 MB of tiles, its ring alone 5 MB.
    const size_t screenTiles = static_cast<size_t>(c1 - c0 + 2) * static_cast<size_t>(r1 - r0 + 2);
    const size_t shown = static_cast<size_t>(c1 - c0 + 1) * static_cast<size_t>(r1 - r0 + 1);
    const size_t budget = large ? shown + static_cast<size_t>(c1 - c0 + r1 - r0 + 2)
                                : std::min(2 * screenTiles, std::max(screenTiles, kKeptTiles));
    if (layer.tiles.size() > budget) {
        std::vector<std::pair<unsigned long long, uint64_t>> byAge;
        byAge.reserve(layer.tiles.size());
        for (const auto& [index, tile] : layer.tiles)
            if (tile.lastUsed != frame_) byAge.emplace_back(tile.lastUsed, index);
        std::sort(byAge.begin(), byAge.end());
        for (size_t k = 0; k < byAge.size() && layer.tiles.size() > budget; ++k) {
            auto it = layer.tiles.find(byAge[k].second);
            dropTile(it->second);
            layer.tiles.erase(it);
        }
    }
}

void SceneRenderer::workAhead() {
    buildAhead(kTilesAheadPerFrame);
    for (const SpriteAhead& ahead : spritesAhead_) {
        const Quad& q = ahead.quad;
        const SpritePlacement& p = ahead.placement;
        if (!p.usable || isUpright(p.m)) continue;
        const float ex = q.rect.width() / q.texels.width * kBorder, ey = q.rect.height() / q.texels.height * kBorder;
        sprites_.prepare(renderer_, q.content, p, q.rect, ex, ey, frame_, spriteDrawer(q));
    }
    spritesAhead_.clear();
    // Sprites up to a quarter of a megabyte of pixels; a few a frame keep each gap short.
    constexpr size_t kSprite = 256 * 1024;
    Image::decodeAhead(pictureScale_, 4, kSprite);
}

int SceneRenderer::buildAhead(int most) {
    // The frames to come are guessed from the last two: a camera that travels keeps on much as it went, for a
    // few frames at least (further ahead the guesses built more tiles than were shown). The tiles the next
    // frames will need are built now, between frames, nearest first.
    constexpr int kFramesAhead = 4;
    int built = 0;
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Builds the tiles the layer's screen would show were the layer at (ox, oy), with `grow` pixels more each way,
    // that it lacks; false when the screen would show nothing of the layer.
    auto buildFor = [&](Layer& layer, int ox, int oy, int growX, int growY) {
        const SDL_Rect& screen = layer.screen;
        const SDL_Rect& extent = layer.extent;
        const int x0 = std::max(screen.x - ox - growX, extent.x);
        const int x1 = std::min(screen.x + screen.w - ox + growX, extent.x + extent.w);
        const int y0 = std::max(screen.y - oy - growY, extent.y);
        const int y1 = std::min(screen.y + screen.h - oy + growY, extent.y + extent.h);
        if (x0 >= x1 || y0 >= y1) return false;
        const int c0 = floorDiv(x0, tileW_), c1 = floorDiv(x1 - 1, tileW_);
        const int r0 = floorDiv(y0, tileH_), r1 = floorDiv(y1 - 1, tileH_);
        for (int row = r0; row <= r1 && built < most; ++row)
            for (int column = c0; column <= c1 && built < most; ++column) {
                const uint64_t index = (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) |
                                       static_cast<uint32_t>(column);
                if (layer.tiles.count(index)) continue;
                const int before = tilesBuilt_;
                layer.tiles.emplace(index, buildTile(layer.content, column, row));
                if (tilesBuilt_ != before) ++built;
            }
        return true;
    };
    for (auto& [key, layer] : layers_) {
        if (layer.shownAt != frame_ || layer.content.empty()) continue;
        if (layer.vx == 0 && layer.vy == 0) {
            // A camera standing still may set off any way (a shot loosed): the ring of tiles around the screen
            // is built while it waits, so that its first frames on the way find them.
            if (static_cast<long long>(layer.screen.w) * layer.screen.h <= kRingLargest)
                buildFor(layer, layer.ox, layer.oy, tileW_, tileH_);
            continue;
        }
        for (int k = 1; k <= kFramesAhead && built < most; ++k)
            if (!buildFor(layer, layer.ox + layer.vx * k, layer.oy + layer.vy * k, 0, 0)) break;
    }
    aheadBuilt_ += built;
    return built;
}

SceneRenderer::Tile SceneRenderer::buildTile(const std::vector<Quad>& content, int column, int row,
                                             std::vector<uint32_t>* onto, size_t from) {
    Tile tile;
    tile.lastUsed = frame_;
    const SDL_Rect area{column * tileW_, row * tileH_, tileW_, tileH_};
    std::vector<const Quad*> parts;
    size_t drawnFrom = 0;  // the first of `parts` to draw
    for (size_t k = 0; k < content.size(); ++k)
        if (meets(content[k].box, area)) {
            if (onto && k < from) ++drawnFrom;
            parts.push_back(&content[k]);
        }
    if (parts.empty()) return tile;
    ++tilesBuilt_;
    const int w = tileW_ + 2 * kBorder, h = tileH_ + 2 * kBorder;
    // One target and one read-back surface serve every tile: made anew for each, their pages would be mapped,
    // cleared and given back each time, which cost more than drawing the tile.
    if (!scratchTarget_)
        scratchTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!scratchPixels_) scratchPixels_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* target = scratchTarget_;
    SDL_Surface* pixels = scratchPixels_;
    if (!target || !pixels) return tile;
    // Drawn by the same quads as the general path, moved by whole pixels, into transparent pixels.
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer_, &clip);
    SDL_SetRenderTarget(renderer_, target);
    // Drawn over a kept tile's pixels, the quads that came touch only the pixels their boxes reach: only those
    // go to the target and come back from it.
    const bool over = onto && onto->size() == static_cast<size_t>(w) * static_cast<size_t>(h);
    SDL_Rect reach{};
    // Where a rectangle's first pixel lies in the kept pixels.
    auto offset = [w](const SDL_Rect& r) {
        return static_cast<size_t>(r.y) * static_cast<size_t>(w) + static_cast<size_t>(r.x);
    };
    if (over) {
        tile.drawn = std::move(*onto);
        for (size_t k = drawnFrom; k < parts.size(); ++k) {
            const SDL_Rect b{parts[k]->box.x + kBorder - area.x, parts[k]->box.y + kBorder - area.y, parts[k]->box.w,
                             parts[k]->box.h};
            reach = reach.w > 0 ? hull(reach, b) : b;
        }
        const SDL_Rect whole{0, 0, w, h};
        if (!SDL_IntersectRect(&reach, &whole, &reach)) reach = {};
        if (reach.w > 0)
            SDL_UpdateTexture(target, &reach, tile.drawn.data() + offset(reach), w * 4);
    } else {
        drawnFrom = 0;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
    }
    const SDL_Rect inner{kBorder, kBorder, tileW_, tileH_};
    SDL_RenderSetClipRect(renderer_, &inner);
    const SDL_Rect screen = viewport_;
    const int drawn = drawn_, skipped = skipped_;
    viewport_ = inner;
    for (size_t k = drawnFrom; k < parts.size() && (!over || reach.w > 0); ++k) {
        const Quad* q = parts[k];
        AffineTransform qm = q->m;
        qm.tx += static_cast<float>(kBorder - area.x);
        qm.ty += static_cast<float>(kBorder - area.y);
        quad(qm, q->rect, q->texture, q->color, q->texels);
    }
    viewport_ = screen;
    drawn_ = drawn, skipped_ = skipped;
    auto rows = [w, h](uint32_t* to, size_t toPitch, const uint32_t* from, size_t fromPitch) {
        for (int y = 0; y < h; ++y)
            std::memcpy(reinterpret_cast<uint8_t*>(to) + static_cast<size_t>(y) * toPitch,
                        reinterpret_cast<const uint8_t*>(from) + static_cast<size_t>(y) * fromPitch,
                        static_cast<size_t>(w) * 4);
    };
    if (over) {
        if (reach.w > 0)
            SDL_RenderReadPixels(renderer_, &reach, SDL_PIXELFORMAT_ARGB8888, tile.drawn.data() + offset(reach), w * 4);
        rows(static_cast<uint32_t*>(pixels->pixels), static_cast<size_t>(pixels->pitch), tile.drawn.data(),
             static_cast<size_t>(w) * 4);
    } else {
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->pixels, pixels->pitch);
        if (parts.size() >= kDrawnOverQuads) {
            tile.drawn.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            rows(tile.drawn.data(), static_cast<size_t>(w) * 4, static_cast<const uint32_t*>(pixels->pixels),
                 static_cast<size_t>(pixels->pitch));
        }
    }
    SDL_SetRenderTarget(renderer_, before);
    SDL_RenderSetClipRect(renderer_, clip.w > 0 ? &clip : nullptr);
    // Whatever is blended over an opaque picture stays opaque on screen, but SDL's blending into a target with
    // alpha rounds the result's alpha down (a sun's soft edge over the sky comes out at 254): such pixels would
    // make their rows blended, and copying a blended band costs several times an opaque one. Every pixel drawn
    // where an opaque quad lies is opaque.
    for (const Quad* q : parts) {
        if (q->solid.w <= 0 || q->solid.h <= 0) continue;
        SDL_Rect s{q->solid.x + kBorder - area.x, q->solid.y + kBorder - area.y, q->solid.w, q->solid.h};
        SDL_Rect part;
        if (!SDL_IntersectRect(&s, &inner, &part)) continue;
        for (int y = part.y; y < part.y + part.h; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels->pixels) + y * pixels->pitch);
            for (int x = part.x; x < part.x + part.w; ++x)
                if (line[x] >> 24) line[x] |= 0xff000000u;
        }
    }

    // What was drawn where: 0 nothing, 1 partly covered, 2 opaque. Pixels partly covered hold the colour SDL's
    // blending left over transparent black, which is the colour times its coverage; divided by the coverage, they
    // blend onto the screen as the pictures they came from would have blended there one by one.
    auto at = [pixels](int x, int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels->pixels) + (y + kBorder) * pixels->pitch) +
               kBorder + x;
    };
    auto kindOf = [](uint32_t p) { return (p >> 24) == 0xff ? 2 : (p >> 24) ? 1 : 0; };
    std::vector<int> rowKind(static_cast<size_t>(tileH_), 0);
    for (int y = 0; y < tileH_; ++y) {
        uint32_t* line = at(0, y);
        bool any = false, all = true;
        for (int x = 0; x < tileW_; ++x) {
            uint32_t& p = line[x];
            const uint32_t a = p >> 24;
            if (a != 0 && a != 0xff) {
                auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                p = (a << 24) | (straight((p >> 16) & 0xff) << 16) | (straight((p >> 8) & 0xff) << 8) |
                    straight(p & 0xff);
            }
            any = any || a != 0;
            all = all && a == 0xff;
        }
        rowKind[static_cast<size_t>(y)] = all ? 2 : any ? 1 : 0;
    }
    // Runs of rows of one kind; a run of partly covered rows is cut into runs of columns of one kind over those
    // rows. Too many small pieces would cost more in copies than they save: past a dozen, such a run of rows is
    // blended whole.
    std::vector<Piece> pieces;
    for (int y0 = 0; y0 < tileH_;) {
        const int kind = rowKind[static_cast<size_t>(y0)];
        int y1 = y0 + 1;
        while (y1 < tileH_ && rowKind[static_cast<size_t>(y1)] == kind) ++y1;
        if (kind == 2) {
            pieces.push_back({nullptr, {0, y0, tileW_, y1 - y0}, true, 0});
        } else if (kind == 1) {
            std::vector<Piece> columns;
            for (int x0 = 0; x0 < tileW_;) {
                auto columnKind = [&](int x) {
                    int k = kindOf(*at(x, y0));
                    for (int y = y0 + 1; y < y1 && k != 1; ++y)
                        if (kindOf(*at(x, y)) != k) k = 1;
                    return k;
                };
                const int ck = columnKind(x0);
                int x1 = x0 + 1;
                while (x1 < tileW_ && columnKind(x1) == ck) ++x1;
                if (ck != 0) columns.push_back({nullptr, {x0, y0, x1 - x0, y1 - y0}, ck == 2, 0});
                x0 = x1;
            }
            if (columns.size() > 12) {
                int left = columns.front().rect.x, right = columns.back().rect.x + columns.back().rect.w;
                columns.assign(1, {nullptr, {left, y0, right - left, y1 - y0}, false, 0});
            }
            pieces.insert(pieces.end(), columns.begin(), columns.end());
        }
        y0 = y1;
    }
    for (Piece& piece : pieces) {
        piece.serial = ++textures_;
        // The piece with the pixels around it as its border, uploaded straight from the read-back: a tile is only
        // ever copied at its own size, so the border is never sampled. An opaque piece is kept in the target's
        // own format, so that showing it is a plain copy; the window's usual formats keep 32 bits a pixel in
        // ARGB's order and take the rows as they are.
        const SDL_Rect& r = piece.rect;
        const int pw = r.w + 2 * kBorder, ph = r.h + 2 * kBorder;
        const uint8_t* first = static_cast<const uint8_t*>(pixels->pixels) + static_cast<size_t>(r.y) * pixels->pitch +
                               static_cast<size_t>(r.x) * 4;
        const Uint32 format = piece.opaque ? tileFormat_ : Uint32{SDL_PIXELFORMAT_ARGB8888};
        piece.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, pw, ph);
        if (!piece.texture) continue;
        if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
            SDL_UpdateTexture(piece.texture, nullptr, first, pixels->pitch);
        } else {
            const int bpp = SDL_BYTESPERPIXEL(format);
            std::vector<uint8_t> converted(static_cast<size_t>(pw) * bpp * static_cast<size_t>(ph));
            SDL_ConvertPixels(pw, ph, SDL_PIXELFORMAT_ARGB8888, first, pixels->pitch, format, converted.data(), pw * bpp);
            SDL_UpdateTexture(piece.texture, nullptr, converted.data(), pw * bpp);
        }
    }
    tile.pieces = std::move(pieces);
    return tile;
}

void SceneRenderer::picture(const View& view, const std::shared_ptr<Image>& image, const AffineTransform& m,
                            const Rect& r, float alpha) {
    // The texture is made only for pictures that show: a tile far off screen costs nothing.
    const SDL_Color tint{255, 255, 255, channel(alpha)};
    if (quad(m, r, nullptr, tint, Texels{image->pixelWidth(), image->pixelHeight()}, true)) return;
    const ImageEntry& entry = textureFor(image);
    record(view, 1, m, r, entry.texture, tint, Texels{entry.width, entry.height, entry.opaque}, entry.serial);
}

void SceneRenderer::text(const Label& label, const AffineTransform& m, const Rect& bounds, float alpha) {
    if (label.text().empty() || label.fontSize() <= 0) return;
    // Rasterised at the pixels the label covers on this output, so text stays sharp at every window size.
    const float pixelsPerPoint = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    const int pixelSize = std::max(1, static_cast<int>(std::lround(label.fontSize() * pixelsPerPoint)));
    const SDL_Color textColour = toSDL(label.textColor(), alpha);
    const TextEntry* text = textFor(label, pixelSize, cacheLayers_ ? &textColour : nullptr);
    if (!text || !text->texture) return;
    const float pointsPerPixel = label.fontSize() / pixelSize;
    const float w = text->width * pointsPerPixel, h = text->height * pointsPerPixel;
    float x = bounds.minX();
    if (label.textAlignment() == TextAlignment::Center) x = bounds.center().x - w / 2;
    else if (label.textAlignment() == TextAlignment::Right) x = bounds.maxX() - w;
    float y = bounds.center().y - h / 2;
    // An upright label lands on whole pixels, so its glyphs are copied texel for pixel.
    if (isUpright(m)) {
        x = (std::round(m.a * x + m.tx) - m.tx) / m.a;
        y = (std::round(m.d * y + m.ty) - m.ty) / m.d;
    }
    // The window's path draws each colour from glyphs already in it (see textFor), leaving only the alpha to
    // the copy; the general path tints white glyphs in the copy.
    auto draw = [&](uint64_t part, const Rect& r, Color colour, int outline) {
        SDL_Color c = toSDL(colour, alpha);
        const TextEntry* entry = text;
        if (cacheLayers_) {
            if (part != 3) entry = textFor(label, pixelSize, &c, outline);
            if (!entry || !entry->texture) return;
            c = {255, 255, 255, c.a};
        } else if (outline > 0) {
            entry = textFor(label, pixelSize, nullptr, outline);
            if (!entry || !entry->texture) return;
        }
        record(label, part, m, r, entry->texture, c, Texels{entry->width, entry->height}, entry->content);
    };
    // The outline is the glyphs grown by whole pixels, so it lies on the text's own pixel grid at every scale.
    const Color outline = label.outlineColor();
    if (outline.a > 0 && label.outlineWidth() > 0) {
        const int grown = std::max(1, static_cast<int>(std::lround(label.outlineWidth() * pixelsPerPoint)));
        const float o = grown * pointsPerPixel;
        draw(4, Rect(x - o, y - o, w + 2 * o, h + 2 * o), outline, grown);
    }
    const Color shadow = label.shadowColor();
    if (shadow.a > 0) {
        const Size off = label.shadowOffset();
        draw(2, Rect(x + off.width, y + off.height, w, h), shadow, 0);
    }
    draw(3, Rect(x, y, w, h), label.textColor(), 0);
}

void SceneRenderer::record(const View& view, uint64_t part, const AffineTransform& m, const Rect& r, SDL_Texture* texture,
                           SDL_Color color, Texels texels, uint64_t content) {
    if (quad(m, r, texture, color, texels, true)) return;
    Quad q{&view, part, m, r, texture, color, texels, {}, content};
    q.content = content;
    // The pixels it may touch: its corners, the texture's border included, rounded outwards with a pixel to
    // spare for filtering at the edges.
    float x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    if (texels.width > 0 && texels.height > 0) {
        const float ex = (x1 - x0) / texels.width * kBorder, ey = (y1 - y0) / texels.height * kBorder;
        x0 -= ex, y0 -= ey, x1 += ex, y1 += ey;
    }
    const SDL_FPoint p[4] = {map(m, x0, y0), map(m, x1, y0), map(m, x1, y1), map(m, x0, y1)};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const auto& c : p) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const int bx0 = std::max(viewport_.x, static_cast<int>(std::floor(minX)) - 1);
    const int by0 = std::max(viewport_.y, static_cast<int>(std::floor(minY)) - 1);
    const int bx1 = std::min(viewport_.x + viewport_.w, static_cast<int>(std::ceil(maxX)) + 1);
    const int by1 = std::min(viewport_.y + viewport_.h, static_cast<int>(std::ceil(maxY)) + 1);
    q.box = {bx0, by0, std::max(0, bx1 - bx0), std::max(0, by1 - by0)};
    if (cacheLayers_ && !inLayer_ && texture && texels.width > 0 && texels.height > 0 && !isUpright(m)) {
        // The window draws it from a sprite, which stands a fraction of a pixel from the quad's own place and
        // turn: its area takes in the sprite's too.
        const SpritePlacement p = SpriteCache::place(m, r);
        if (p.usable) {
            q.sprite = true;
            const SDL_Rect reach = SpriteCache::reach(p, r, r.width() / texels.width * kBorder,
                                                      r.height() / texels.height * kBorder);
            SDL_Rect shown{};
            if (SDL_IntersectRect(&reach, &viewport_, &shown)) q.box = q.box.w > 0 ? hull(q.box, shown) : shown;
        }
    }
    if (software_ && texels.width > 0 && texels.height > 0 && isUpright(m)) {
        const SDL_FPoint a = map(m, r.minX(), r.minY()), b = map(m, r.maxX(), r.maxY());
        q.whole = std::lround(b.x) - std::lround(a.x) != texels.width ||
                  std::lround(b.y) - std::lround(a.y) != texels.height;
    }
    if (isUpright(m) && color.a == 255 && (texels.width <= 0 || (texels.opaque && texture))) {
        // The pixels copyQuad fills, within the screen.
        const SDL_FPoint a = map(m, r.minX(), r.minY()), b = map(m, r.maxX(), r.maxY());
        const int sx0 = std::max(viewport_.x, static_cast<int>(std::round(a.x)));
        const int sy0 = std::max(viewport_.y, static_cast<int>(std::round(a.y)));
        const int sx1 = std::min(viewport_.x + viewport_.w, static_cast<int>(std::round(b.x)));
        const int sy1 = std::min(viewport_.y + viewport_.h, static_cast<int>(std::round(b.y)));
        if (sx1 > sx0 && sy1 > sy0) q.solid = {sx0, sy0, sx1 - sx0, sy1 - sy0};
    }
    Hash look(content);
    look.add(m);
    const float rv[4] = {r.minX(), r.minY(), r.maxX(), r.maxY()};
    look.add(rv);
    look.add(texture);
    look.add(color);
    const int tv[3] = {texels.width, texels.height, texels.opaque ? 1 : 0};
    look.add(tv);
    q.look = look.value();
    quads_.push_back(q);
}

void SceneRenderer::paint(const SDL_Rect* clip) {
    for (size_t i = 0; i < quads_.size(); ++i) {
        const Quad& q = quads_[i];
        if (clip && !meets(q.box, *clip)) continue;
        if (!solids_.empty()) {
            // A quad wholly under opaque ones drawn after it would be painted over: it is skipped.
            SDL_Rect shows = q.box;
            if (clip) SDL_IntersectRect(&q.box, clip, &shows);
            std::vector<SDL_Rect>& left = leftRects_;
            uncovered(shows, i + 1, left);
            if (left.empty()) {
                ++skipped_;
                continue;
            }
            // An upright quad is drawn on whole pixels and touches only those: its bordered box is a pixel larger
            // all round, and a quad of which only that ring shows (a tile of arrow tips in the grass under the
            // ground's tiles) draws nothing.
            SDL_Rect cover = q.box;
            if (isUpright(q.m)) {
                const SDL_FPoint a = map(q.m, q.rect.minX(), q.rect.minY()), b = map(q.m, q.rect.maxX(), q.rect.maxY());
                const int x0 = static_cast<int>(std::round(a.x)), y0 = static_cast<int>(std::round(a.y));
                cover = {x0, y0, static_cast<int>(std::round(b.x)) - x0, static_cast<int>(std::round(b.y)) - y0};
                auto draws = [&cover](const SDL_Rect& piece) { return meets(piece, cover); };
                if (std::none_of(left.begin(), left.end(), draws)) {
                    ++skipped_;
                    continue;
                }
            }
            if (q.color.a != 255 || (q.texels.width > 0 && !q.texels.opaque)) {
                for (const SDL_Rect& piece : left) {
                    SDL_Rect part;
                    if (SDL_IntersectRect(&piece, &cover, &part)) blended_ += area(part);
                }
            }
            if (q.texture && q.texels.width > 0 && q.texels.height > 0 && isUpright(q.m) && left.size() < 8 &&
                !(left.size() == 1 && sameRect(left[0], shows))) {
                // A picture copied at its own size (a tile) and partly hidden (the sky behind the ground) is copied
                // only where it shows, piece by piece: the same pixels, fewer of them.
                const SDL_Rect& dst = cover;
                if (dst.w == q.texels.width && dst.h == q.texels.height) {
                    const bool opaque = q.color.a == 255 && q.texels.opaque;
                    SDL_SetTextureBlendMode(q.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    SDL_SetTextureColorMod(q.texture, q.color.r, q.color.g, q.color.b);
                    SDL_SetTextureAlphaMod(q.texture, q.color.a);
                    for (const SDL_Rect& piece : left) {
                        SDL_Rect part;
                        if (!SDL_IntersectRect(&piece, &dst, &part)) continue;
                        const SDL_Rect src{kBorder + part.x - dst.x, kBorder + part.y - dst.y, part.w, part.h};
                        SDL_RenderCopy(renderer_, q.texture, &src, &part);
                    }
                    ++drawn_;
                    continue;
                }
            }
            if (!q.texture && q.texels.width <= 0 && isUpright(q.m) && left.size() < 8) {
                // A fill mostly hidden (the screen's background under the backdrops) is drawn only where it shows.
                const SDL_Rect& dst = cover;
                SDL_SetRenderDrawBlendMode(renderer_, q.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer_, q.color.r, q.color.g, q.color.b, q.color.a);
                for (const SDL_Rect& piece : left) {
                    SDL_Rect part;
                    if (SDL_IntersectRect(&piece, &dst, &part)) SDL_RenderFillRect(renderer_, &part);
                }
                ++drawn_;
                continue;
            }
        }
        if (q.sprite) spriteQuad(q);
        else quad(q.m, q.rect, q.texture, q.color, q.texels);
    }
}

SpriteCache::Drawer SceneRenderer::spriteDrawer(const Quad& q) {
    // The sprite is the general path's own triangles, drawn once without blending into transparent pixels.
    return [this, &q](const AffineTransform& m, const SDL_Rect& area) {
        const SDL_Rect screen = viewport_;
        const int drawn = drawn_, skipped = skipped_;
        viewport_ = area;
        geometryQuad(m, q.rect, q.texture, {255, 255, 255, 255}, q.texels, false, SDL_BLENDMODE_NONE);
        viewport_ = screen;
        drawn_ = drawn, skipped_ = skipped;
    };
}

void SceneRenderer::spriteQuad(const Quad& q) {
    const SpritePlacement p = SpriteCache::place(q.m, q.rect);
    // A packed backdrop has no texels of its own to make a sprite from (nothing in the game turns one).
    if (packed_.count(q.texture)) {
        quad(q.m, q.rect, q.texture, q.color, q.texels);
        return;
    }
    // A quad that turned since the last frame will likely turn as far again: the sprite of the step it is heading
    // for is made between frames (workAhead), so that it is a copy when it gets there.
    Hash id;
    id.add(q.view);
    id.add(q.part);
    Turning& last = turning_[id.value()];
    if (last.frame + 1 != frame_) last.direction = 0;
    else if (last.turn != p.turn) {
        int d = ((p.turn - last.turn) % SpriteCache::kTurns + SpriteCache::kTurns) % SpriteCache::kTurns;
        if (d > SpriteCache::kTurns / 2) d -= SpriteCache::kTurns;
        last.direction = std::abs(d) <= SpriteCache::kTurns / 32 ? d : 0;
    }
    // A quad that stayed in its step this frame keeps the way it was turning: it may turn slower than a step a
    // frame.
    if (const int d = last.direction) spritesAhead_.push_back({q, SpriteCache::turned(p, q.rect, d)});
    last.frame = frame_;
    last.turn = p.turn;
    // A quad turned by less than half a step stands upright: a copy as it is, with no sprite.
    if (isUpright(p.m)) {
        quad(p.m, q.rect, q.texture, q.color, q.texels);
        return;
    }
    const float ex = q.rect.width() / q.texels.width * kBorder, ey = q.rect.height() / q.texels.height * kBorder;
    if (sprites_.draw(renderer_, q.content, p, q.rect, ex, ey, q.color, frame_, spriteDrawer(q))) ++drawn_;
    else geometryQuad(p.m, q.rect, q.texture, q.color, q.texels, false);
}

bool SceneRenderer::differences(const std::vector<Quad>& previous, const std::vector<Quad>& quads,
                                std::vector<SDL_Rect>& out, bool wholeQuads) {
    auto key = [](const Quad& q) {
        Hash h;
        h.add(q.view);
        h.add(q.part);
        return h.value();
    };
    std::unordered_map<uint64_t, size_t> before;
    before.reserve(previous.size());
    for (size_t i = 0; i < previous.size(); ++i) before.emplace(key(previous[i]), i);
    std::vector<bool> kept(previous.size(), false);
    size_t lastIndex = 0;
    bool first = true;
    for (const Quad& q : quads) {
        auto it = before.find(key(q));
        if (it == before.end()) {
            out.push_back(q.box);
            continue;
        }
        // Views that trade places in the stack would need every area where they overlap redrawn.
        if (!first && it->second <= lastIndex) return false;
        first = false;
        lastIndex = it->second;
        kept[it->second] = true;
        const Quad& old = previous[it->second];
        if (old.look != q.look || !sameRect(old.box, q.box)) {
            out.push_back(old.box);
            out.push_back(q.box);
        }
    }
    for (size_t i = 0; i < previous.size(); ++i)
        if (!kept[i]) out.push_back(previous[i].box);
    out.erase(std::remove_if(out.begin(), out.end(), [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }),
              out.end());
    // Overlapping areas, and neighbours whose hull costs no more than the two apart, become one, so that no
    // pixel is drawn twice and the clip rectangles stay few; an area that reaches into a quad drawn only whole
    // takes in all of it.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < out.size() && !merged; ++i)
            for (size_t j = i + 1; j < out.size(); ++j) {
                const SDL_Rect u = hull(out[i], out[j]);
                if (meets(out[i], out[j]) || area(u) <= area(out[i]) + area(out[j])) {
                    out[i] = u;
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        if (merged || !wholeQuads) continue;
        for (SDL_Rect& r : out)
            for (const Quad& q : quads)
                if (q.whole && meets(q.box, r)) {
                    const SDL_Rect u = hull(r, q.box);
                    if (!sameRect(u, r)) {
                        r = u;
                        merged = true;
                    }
                }
    }
    if (out.size() > 16) {
        SDL_Rect u = out[0];
        for (const SDL_Rect& r : out) u = hull(u, r);
        out.assign(1, u);
    }
    return true;
}

bool SceneRenderer::additions(const std::vector<Quad>& previous, const std::vector<Quad>& quads,
                              std::vector<bool>& added, std::vector<SDL_Rect>& changed) {
    auto key = [](const Quad& q) {
        Hash h;
        h.add(q.view);
        h.add(q.part);
        return h.value();
    };
    std::unordered_map<uint64_t, size_t> before;
    before.reserve(previous.size());
    for (size_t i = 0; i < previous.size(); ++i) before.emplace(key(previous[i]), i);
    std::vector<bool> kept(previous.size(), false);
    added.assign(quads.size(), false);
    size_t lastIndex = 0;
    bool first = true;
    for (size_t k = 0; k < quads.size(); ++k) {
        const Quad& q = quads[k];
        auto it = before.find(key(q));
        if (it == before.end()) {
            added[k] = true;
            continue;
        }
        if (!first && it->second <= lastIndex) return false;
        first = false;
        lastIndex = it->second;
        kept[it->second] = true;
        const Quad& old = previous[it->second];
        if (old.look != q.look || !sameRect(old.box, q.box)) {
            changed.push_back(old.box);
            changed.push_back(q.box);
        }
    }
    for (size_t i = 0; i < previous.size(); ++i)
        if (!kept[i]) changed.push_back(previous[i].box);
    changed.erase(std::remove_if(changed.begin(), changed.end(), [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }),
                  changed.end());
    return true;
}

bool SceneRenderer::changedAreas(std::vector<SDL_Rect>& out) const {
    return differences(previous_, quads_, out, true);
}

bool SceneRenderer::quad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color,
                         Texels texels, bool cullOnly) {
    // Upright quads, most of a frame, go through SDL's rectangle copies and fills, several times faster in
    // software than its triangles.
    if (isUpright(m)) return copyQuad(m, r, texture, color, texels, cullOnly);
    auto packed = texture ? packed_.find(texture) : packed_.end();
    if (packed == packed_.end()) return geometryQuad(m, r, texture, color, texels, cullOnly);
    // A packed backdrop turned (nothing in the game turns one) is drawn from a texture of all of it, made for
    // the one quad.
    const PackedPicture& picture = *packed->second;
    SDL_Surface* whole =
        cullOnly ? nullptr
                 : SDL_CreateRGBSurfaceWithFormat(0, picture.width(), picture.height(), 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* once = nullptr;
    if (whole) {
        SDL_LockSurface(whole);
        picture.read({0, 0, picture.width(), picture.height()}, static_cast<uint32_t*>(whole->pixels),
                     whole->pitch / 4);
        SDL_UnlockSurface(whole);
        once = SDL_CreateTextureFromSurface(renderer_, whole);
        SDL_FreeSurface(whole);
        if (once) SDL_SetTextureScaleMode(once, SDL_ScaleModeLinear);
    }
    const bool done = geometryQuad(m, r, cullOnly ? texture : once, color, texels, cullOnly);
    if (once) SDL_DestroyTexture(once);
    return done;
}

bool SceneRenderer::copyQuad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color,
                             Texels texels, bool cullOnly) {
    // The copy takes the texture's inner texels, so the border plays no part. Snapped to whole pixels: a picture
    // drawn at its own size is then a plain copy rather than a resampling, and neighbouring tiles meet without a
    // seam.
    const bool textured = texels.width > 0 && texels.height > 0;
    const SDL_FPoint a = map(m, r.minX(), r.minY()), b = map(m, r.maxX(), r.maxY());
    const float left = std::round(a.x), top = std::round(a.y);
    const SDL_FRect dst{left, top, std::round(b.x) - left, std::round(b.y) - top};
    const float vx1 = static_cast<float>(viewport_.x + viewport_.w), vy1 = static_cast<float>(viewport_.y + viewport_.h);
    if (dst.w <= 0 || dst.h <= 0 || dst.x + dst.w <= viewport_.x || dst.y + dst.h <= viewport_.y || dst.x >= vx1 ||
        dst.y >= vy1) {
        ++skipped_;
        return true;
    }
    if (cullOnly) return false;
    const bool opaque = color.a == 255 && (!textured || texels.opaque);
    if (!textured) {
        SDL_SetRenderDrawBlendMode(renderer_, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(renderer_, &dst);
    } else if (texture) {
        SDL_Rect src{kBorder, kBorder, texels.width, texels.height};
        SDL_FRect to = dst;
        // A stretched picture that reaches past the screen (a backdrop tile) is cut down to the texels that show:
        // SDL's software renderer would otherwise scale the whole picture into a scratch surface first.
        if (dst.x < viewport_.x || dst.y < viewport_.y || dst.x + dst.w > vx1 || dst.y + dst.h > vy1) {
            const float sx = dst.w / texels.width, sy = dst.h / texels.height;
            auto [tx0, tx1] = texelSpan(std::max(dst.x, float(viewport_.x)), std::min(dst.x + dst.w, vx1), dst.x, sx,
                                        texels.width);
            auto [ty0, ty1] = texelSpan(std::max(dst.y, float(viewport_.y)), std::min(dst.y + dst.h, vy1), dst.y, sy,
                                        texels.height);
            src = {kBorder + tx0, kBorder + ty0, tx1 - tx0, ty1 - ty0};
            to = {dst.x + tx0 * sx, dst.y + ty0 * sy, (tx1 - tx0) * sx, (ty1 - ty0) * sy};
            // SDL's software renderer truncates the destination's place and size to whole pixels, which at a
            // scale that is not whole can stop the copy one pixel short of the area's far edge: at a tile's edge
            // that leaves a line of the screen's colour through the picture. Such a copy is stretched to reach it.
            auto reach = [](float& from, float& size, float edge) {
                const float covered = std::trunc(from) + std::trunc(size);
                if (covered < std::ceil(edge)) size = std::ceil(edge) - std::trunc(from);
            };
            reach(to.x, to.w, std::min(dst.x + dst.w, vx1));
            reach(to.y, to.h, std::min(dst.y + dst.h, vy1));
        }
        if (src.w > 0 && src.h > 0) texture = unpacked(texture, src);
        if (texture) {
            SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
            SDL_SetTextureAlphaMod(texture, color.a);
            if (src.w > 0 && src.h > 0) SDL_RenderCopyF(renderer_, texture, &src, &to);
        }
    }
    ++drawn_;
    return true;
}

bool SceneRenderer::geometryQuad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color,
                                 Texels texels, bool cullOnly, SDL_BlendMode blend) {
    float x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    const bool textured = texels.width > 0 && texels.height > 0;
    if (textured) {
        // The texture's transparent border lies outside the rectangle, one texel wide at the texture's scale.
        const float ex = (x1 - x0) / texels.width * kBorder, ey = (y1 - y0) / texels.height * kBorder;
        x0 -= ex;
        y0 -= ey;
        // SDL's software renderer copies upright and half-turned quads exactly, but samples every other quad as
        // if the texture were one texel shorter, never reaching the last column and row. There the quad ends
        // where the picture ends, so the border it drops is the one beyond the far edge and the picture keeps
        // its place and size.
        if (!software_ || isHalfTurned(m)) {
            x1 += ex;
            y1 += ey;
        }
    }
    const SDL_FPoint p[4] = {map(m, x0, y0), map(m, x1, y0), map(m, x1, y1), map(m, x0, y1)};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const auto& c : p) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    if (maxX <= viewport_.x || maxY <= viewport_.y || minX >= viewport_.x + viewport_.w ||
        minY >= viewport_.y + viewport_.h || maxX - minX <= 0 || maxY - minY <= 0) {
        ++skipped_;
        return true;
    }
    if (cullOnly) return false;
    if (!texture && textured) return true;
    if (texture) {
        SDL_SetTextureBlendMode(texture, blend);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, blend);
    }
    SDL_Vertex v[4] = {{p[0], color, {0, 0}}, {p[1], color, {1, 0}}, {p[2], color, {1, 1}}, {p[3], color, {0, 1}}};
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
    ++drawn_;
    return true;
}

const SceneRenderer::ImageEntry& SceneRenderer::textureFor(const std::shared_ptr<Image>& image) {
    // The picture's file for this output: after the window grows, the same image view is drawn from its sharper
    // file without the game loading anything again.
    const int fileScale = image->fileScaleFor(pictureScale_);
    auto it = images_.find(image.get());
    if (it != images_.end()) {
        if (it->second.image.lock() == image && it->second.fileScale == fileScale) {
            it->second.lastUsed = frame_;
            return it->second;
        }
        // Another picture now lives at that address (the old texture belonged to a picture that is gone), or the
        // output now wants another of this picture's files.
        dropPicture(it->second);
        images_.erase(it);
    }
    const Image::Pixels pixels = image->pixelsForScale(pictureScale_);
    ImageEntry entry{image, nullptr, false, pixels.scale, pixels.width, pixels.height, ++textures_, frame_, nullptr};
    if (SDL_Surface* surface = pixels.surface) {
        // Backdrops are opaque: copied without blending they cost a fraction of a blended copy.
        entry.opaque = true;
        SDL_LockSurface(surface);
        for (int y = kBorder; entry.opaque && y < surface->h - kBorder; ++y) {
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = kBorder; x < surface->w - kBorder; ++x)
                if ((row[x] >> 24) != 0xff) {
                    entry.opaque = false;
                    break;
                }
        }
        SDL_UnlockSurface(surface);
        // An opaque backdrop that only kept layers draw is kept compressed, without its alpha: its border, fully
        // transparent, and its inside, fully opaque, come back exactly from the colours alone.
        const size_t bytes = static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4;
        if (entry.opaque && inLayer_ && cacheLayers_ && software_ && bytes >= packedPictureBytes_ &&
            surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
            entry.packed = PackedPicture::pack(surface, kBorder);
            if (entry.packed) {
                SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
                entry.texture = one ? SDL_CreateTextureFromSurface(renderer_, one) : nullptr;
                if (one) SDL_FreeSurface(one);
                if (entry.texture)
                    packed_[entry.texture] = entry.packed.get();
                else
                    entry.packed.reset();
            }
        }
        if (!entry.texture) {
            entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            if (entry.texture) SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        }
        // The texture holds the picture now; the decoded file is let go, and decoded again only if another
        // renderer (a screenshot) or another scale needs it.
        if (releasePictures_ && entry.texture) image->releasePixels();
    }
    return images_[image.get()] = entry;
}

const SceneRenderer::TextEntry* SceneRenderer::textFor(const Label& label, int pixelSize, const SDL_Color* tint,
                                                      int outline) {
    std::string key = label.fontFamily() + '\x1f' + std::to_string(pixelSize) + '\x1f' + label.text();
    if (tint) key += '\x1f' + std::to_string((tint->r << 16) | (tint->g << 8) | tint->b);
    if (outline > 0) key += "\x1foutline " + std::to_string(outline);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextEntry e;
        if (SDL_Surface* s = rasteriseText(label.text(), label.fontFamily(), pixelSize, outline)) {
            if (tint && SDL_LockSurface(s) == 0) {
                // The glyphs take their colour here, as SDL would tint them in each copy: a tinted copy goes
                // through SDL's general blitter, several times slower than a plain blended one.
                for (int y = 0; y < s->h; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
                    for (int x = 0; x < s->w; ++x) {
                        const uint32_t p = row[x];
                        const uint32_t r = ((p >> 16) & 0xff) * tint->r / 255, g = ((p >> 8) & 0xff) * tint->g / 255,
                                       b = (p & 0xff) * tint->b / 255;
                        row[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
                    }
                }
                SDL_UnlockSurface(s);
            }
            e.texture = SDL_CreateTextureFromSurface(renderer_, s);
            e.width = s->w - 2 * kBorder;
            e.height = s->h - 2 * kBorder;
            SDL_FreeSurface(s);
            if (e.texture) SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        }
        Hash content;
        content.bytes(key.data(), key.size());
        e.content = content.value();
        it = texts_.emplace(std::move(key), e).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

void SceneRenderer::dropPicture(ImageEntry& entry) {
    if (entry.packed) {
        packed_.erase(entry.texture);
        entry.packed.reset();
    }
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
}

SDL_Texture* SceneRenderer::unpacked(SDL_Texture* texture, SDL_Rect& src) {
    auto it = packed_.find(texture);
    if (it == packed_.end()) return texture;
    const PackedPicture* packed = it->second;
    // The part with a texel around it, wherever the picture has one: SDL's filtering reads no further.
    SDL_Rect part{src.x - 1, src.y - 1, src.w + 2, src.h + 2};
    const SDL_Rect whole{0, 0, packed->width(), packed->height()};
    if (!SDL_IntersectRect(&part, &whole, &part)) return nullptr;
    if (!unpackTarget_ || unpackW_ < part.w || unpackH_ < part.h) {
        // Made as the picture's own texture would be, so that it is in the same texels, and grown as needed.
        if (unpackTarget_) SDL_DestroyTexture(unpackTarget_);
        unpackW_ = std::max(unpackW_, part.w);
        unpackH_ = std::max(unpackH_, part.h);
        SDL_Surface* model = SDL_CreateRGBSurfaceWithFormat(0, unpackW_, unpackH_, 32, SDL_PIXELFORMAT_ARGB8888);
        unpackTarget_ = model ? SDL_CreateTextureFromSurface(renderer_, model) : nullptr;
        if (model) SDL_FreeSurface(model);
        if (!unpackTarget_) return nullptr;
        SDL_SetTextureScaleMode(unpackTarget_, SDL_ScaleModeLinear);
    }
    std::vector<uint32_t> texels(static_cast<size_t>(part.w) * static_cast<size_t>(part.h));
    if (!packed->read(part, texels.data(), part.w)) return nullptr;
    const SDL_Rect at{0, 0, part.w, part.h};
    SDL_UpdateTexture(unpackTarget_, &at, texels.data(), part.w * 4);
    src.x -= part.x;
    src.y -= part.y;
    return unpackTarget_;
}

void SceneRenderer::dropPicturesNotShown() {
    // The pictures of a screen that left the window's tree (the menu once a match shows) or is hidden in it (a
    // closed overlay) let go of their textures before the frame draws another screen's: the menu's are a few
    // megabytes each at scale 3. A screen shown again decodes its pictures again. Those a kept layer still
    // builds its tiles from stay.
    ++pictureChecks_;
    std::unordered_set<const SDL_Texture*> inLayers;
    bool listed = false;
    for (auto it = images_.begin(); it != images_.end();) {
        const std::shared_ptr<const Image> image = it->second.image.lock();
        if (image && !image->onlyOnScreensNotShown()) {
            ++it;
            continue;
        }
        if (!listed) {
            for (const auto& [key, layer] : layers_)
                for (const Quad& q : layer.content) inLayers.insert(q.texture);
            listed = true;
        }
        if (inLayers.count(it->second.texture)) {
            ++it;
            continue;
        }
        dropPicture(it->second);
        it = images_.erase(it);
    }
}

void SceneRenderer::sweep() {
    // Readouts change their text all the time; textures not drawn for a while are let go.
    std::optional<std::unordered_set<const SDL_Texture*>> inLayers;
    auto keptByLayer = [this, &inLayers](const SDL_Texture* texture) {
        if (!inLayers) {
            inLayers.emplace();
            for (const auto& [key, layer] : layers_)
                for (const Quad& q : layer.content) inLayers->insert(q.texture);
        }
        return inLayers->count(texture) != 0;
    };
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > 120 && !keptByLayer(it->second.texture)) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    sprites_.sweep(frame_);
    if (frame_ % 64 == 0)
        for (auto it = turning_.begin(); it != turning_.end();) it = it->second.frame + 1 < frame_ ? turning_.erase(it) : std::next(it);
    // Tiles the camera has left behind for a second and a half go, and layers whose views were not drawn.
    for (auto it = layers_.begin(); it != layers_.end();) {
        Layer& layer = it->second;
        for (auto t = layer.tiles.begin(); t != layer.tiles.end();) {
            if (frame_ - t->second.lastUsed > 90) {
                dropTile(t->second);
                t = layer.tiles.erase(t);
            } else {
                ++t;
            }
        }
        if (frame_ - layer.lastUsed > 90) {
            for (auto& [index, tile] : layer.tiles) dropTile(tile);
            it = layers_.erase(it);
            layersLetGo_ = true;
        } else {
            ++it;
        }
    }
    if (frame_ % 64 == 0) {
        // Pictures not drawn for a while (a screen behind another, or gone) let go of their textures too; a
        // picture that shows again is decoded again. Those a kept layer still draws its tiles from stay.
        for (auto it = images_.begin(); it != images_.end();) {
            if (it->second.image.expired() || (frame_ - it->second.lastUsed > 240 && !keptByLayer(it->second.texture))) {
                dropPicture(it->second);
                it = images_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace platform::render
