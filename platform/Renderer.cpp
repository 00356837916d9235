// Draws view trees with SDL's renderer: into the window (see App.cpp) or into an offscreen surface.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/RendererInternal.h"
#include "platform/Window.h"

namespace platform {

namespace render {

namespace {

// first, then second.
AffineTransform then(const AffineTransform& f, const AffineTransform& s) {
    // The offset of the first passes through the second's linear part: a move by 5 followed by a
    // scale of 2 gives tx = 2 · 5 = 10.
    return {s.a * f.a + s.c * f.b,         s.b * f.a + s.d * f.b,         s.a * f.c + s.c * f.d,
            s.b * f.c + s.d * f.d,         s.a * f.tx + s.c * f.ty + s.tx, s.b * f.tx + s.d * f.ty + s.ty};
}

SDL_FPoint map(const AffineTransform& m, float x, float y) {
    return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

// Clamping comes first, so that values beyond 0 to 1 cannot wrap round in a byte. 0.5 gives 127.5,
// which rounds to 128.
Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// The inherited alpha scales the alpha channel only; the colours are not premultiplied.
SDL_Color toSDL(Color c, float alpha) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)}; }

}  // namespace

// Whether SDL draws in software matters twice later: record marks scaled pictures as drawn only
// whole, and quad places the far edges of turned pictures differently.
SceneRenderer::SceneRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The textures belong to renderer_, so this object must go before the renderer does.
SceneRenderer::~SceneRenderer() {
    for (auto& [key, e] : images_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [key, e] : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
}

// Gathers the frame's quads without drawing them. The counter, viewport and picture scale are set
// before the walk because quad, textureFor and textFor read them. The sweep comes last, when every
// text in use has been stamped with this frame's number and so keeps the texture its quad points
// to.
void SceneRenderer::collect(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport) {
    ++frame_;
    drawn_ = skipped_ = 0;
    viewport_ = viewport;
    pictureScale_ = pictureScaleFor(scale);
    quads_.clear();
    AffineTransform toPixels{scale, 0, 0, scale, originX, originY};
    drawView(root, toPixels, 1.f);
    sweep();
}

void SceneRenderer::draw(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport) {
    collect(root, scale, originX, originY, viewport);
    paint(nullptr);
    // Whatever target this went to, the next piecewise frame cannot build on it.
    havePrevious_ = false;
}

namespace {

// Rectangles that merely share an edge do not meet: x from 0 to 10 and x from 10 to 20 have no
// pixel in common.
bool meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The smallest rectangle that holds both.
SDL_Rect hull(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

long long area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Each byte is folded in by xor and then multiplied through, so the order of the bytes counts as
// well as their values.
uint64_t mix(uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    return h;
}

}  // namespace

// Adds one quad to the frame unless it falls outside the viewport. Besides what paint needs, it
// works out the two things changedAreas compares between frames: box, the pixels the quad may
// touch, and look, a hash of all that decides its appearance.
void SceneRenderer::record(const View& view, int part, const AffineTransform& m, const Rect& r, SDL_Texture* texture,
                           SDL_Color color, Texels texels, uint64_t content) {
    if (quad(m, r, texture, color, texels, true)) return;
    Quad q{&view, part, m, r, texture, color, texels, {}, content};
    // The pixels it may touch: its corners, the texture's border included, rounded outwards with a pixel to
    // spare for filtering at the edges.
    float x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    if (texels.width > 0 && texels.height > 0) {
        // A picture 100 texels wide drawn 200 points wide has texels of 2 points, so its border
        // reaches 2 · kBorder points beyond each side.
        const float ex = (x1 - x0) / texels.width * kBorder, ey = (y1 - y0) / texels.height * kBorder;
        x0 -= ex, y0 -= ey, x1 += ex, y1 += ey;
    }
    const SDL_FPoint p[4] = {map(m, x0, y0), map(m, x1, y0), map(m, x1, y1), map(m, x0, y1)};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const auto& c : p) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    // With minX = 10.3 and maxX = 20.2 the box runs from 10 − 1 = 9 to 21 + 1 = 22, then is cut to
    // the viewport.
    const int bx0 = std::max(viewport_.x, static_cast<int>(std::floor(minX)) - 1);
    const int by0 = std::max(viewport_.y, static_cast<int>(std::floor(minY)) - 1);
    const int bx1 = std::min(viewport_.x + viewport_.w, static_cast<int>(std::ceil(maxX)) + 1);
    const int by1 = std::min(viewport_.y + viewport_.h, static_cast<int>(std::ceil(maxY)) + 1);
    // Cutting to the viewport can put the right edge left of the left one; such a box becomes
    // empty and changedAreas drops it.
    q.box = {bx0, by0, std::max(0, bx1 - bx0), std::max(0, by1 - by0)};
    if (software_ && texels.width > 0 && texels.height > 0) {
        if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f && m.a > 0 && m.d > 0) {
            const SDL_FPoint a = map(m, r.minX(), r.minY()), b = map(m, r.maxX(), r.maxY());
            // True when the picture is resampled rather than copied. 100 texels from 10.4 to 110.4
            // cover 110 − 10 = 100 pixels and are copied; from 10.4 to 111 they cover 101 and are
            // scaled, and changedAreas then redraws the quad in full or not at all.
            q.whole = std::lround(b.x) - std::lround(a.x) != texels.width ||
                      std::lround(b.y) - std::lround(a.y) != texels.height;
        }
    }
    // The content value is hashed beside the texture's address because a new texture may be given
    // the address of a destroyed one; by address alone, a changed text could pass for the old.
    uint64_t h = 1469598103934665603ULL ^ content;
    h = mix(h, &m, sizeof m);
    const float rv[4] = {r.minX(), r.minY(), r.maxX(), r.maxY()};
    h = mix(h, rv, sizeof rv);
    h = mix(h, &texture, sizeof texture);
    h = mix(h, &color, sizeof color);
    const int tv[3] = {texels.width, texels.height, texels.opaque ? 1 : 0};
    h = mix(h, tv, sizeof tv);
    q.look = h;
    quads_.push_back(q);
}

// Draws in the order of collection, which is back to front. The clip here only picks the quads
// worth issuing; cutting them at its edges is left to the renderer's clip rectangle, which the
// caller sets.
void SceneRenderer::paint(const SDL_Rect* clip) {
    for (const Quad& q : quads_)
        if (!clip || meets(q.box, *clip)) quad(q.m, q.rect, q.texture, q.color, q.texels);
}

// Compares this frame's quads with the previous frame's and fills out with the areas to redraw. It
// returns false when the stacking order has changed, and out is then incomplete and must not be
// used.
bool SceneRenderer::changedAreas(std::vector<SDL_Rect>& out) const {
    // Multiplying by 4 leaves room for the four parts a view can record: 0 background, 1 picture,
    // 2 text shadow, 3 text.
    auto key = [](const Quad& q) { return reinterpret_cast<uintptr_t>(q.view) * 4 + static_cast<uintptr_t>(q.part); };
    std::unordered_map<uintptr_t, size_t> before;
    before.reserve(previous_.size());
    for (size_t i = 0; i < previous_.size(); ++i) before.emplace(key(previous_[i]), i);
    std::vector<bool> kept(previous_.size(), false);
    // Matched quads must come in rising order of their old index. After A, B, C (0, 1, 2), the
    // frame A, C gives 0, 2 and passes, while B, A gives 1, 0 and fails. The flag lets the first
    // match have index 0.
    size_t lastIndex = 0;
    bool first = true;
    for (const Quad& q : quads_) {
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
        const Quad& old = previous_[it->second];
        if (old.look != q.look || !sameRect(old.box, q.box)) {
            // Both boxes are needed: the old one uncovers what lay beneath, the new one receives
            // the quad.
            out.push_back(old.box);
            out.push_back(q.box);
        }
    }
    // Quads left unmatched have vanished, and the place they held must be repainted.
    for (size_t i = 0; i < previous_.size(); ++i)
        if (!kept[i]) out.push_back(previous_[i].box);
    out.erase(std::remove_if(out.begin(), out.end(), [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }),
              out.end());
    // Overlapping areas, and neighbours whose hull costs no more than the two apart, become one, so that no
    // pixel is drawn twice and the clip rectangles stay few; an area that reaches into a quad drawn only whole
    // takes in all of it.
    for (bool merged = true; merged;) {
        // Every merge restarts the search, since the erase shifts the indices and the larger area
        // may now reach others. The loop ends because merging shortens the list and areas can only
        // grow within the hull of boxes already cut to the viewport.
        merged = false;
        for (size_t i = 0; i < out.size() && !merged; ++i)
            for (size_t j = i + 1; j < out.size(); ++j) {
                const SDL_Rect u = hull(out[i], out[j]);
                // Two 10 × 10 areas side by side have a hull of 200 pixels, no more than 100 +
                // 100, and merge. With a gap of one pixel the hull is 210 and they stay apart.
                if (meets(out[i], out[j]) || area(u) <= area(out[i]) + area(out[j])) {
                    out[i] = u;
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        if (merged) continue;
        for (SDL_Rect& r : out)
            for (const Quad& q : quads_)
                if (q.whole && meets(q.box, r)) {
                    const SDL_Rect u = hull(r, q.box);
                    if (!sameRect(u, r)) {
                        r = u;
                        // The wider area may now overlap another or reach a further whole quad, so
                        // both passes run again.
                        merged = true;
                    }
                }
    }
    // Beyond 16 areas, one hull replaces them all, which bounds the number of passes over the
    // quads.
    if (out.size() > 16) {
        SDL_Rect u = out[0];
        for (const SDL_Rect& r : out) u = hull(u, r);
        out.assign(1, u);
    }
    return true;
}

// Redraws only what changed since the last call, so the target must still hold the pixels that
// call left. The caller passes full when it does not. After drawing, dirty_ names the areas
// touched and the frame's quads become the ones the next call compares against.
void SceneRenderer::drawIncremental(const View& root, float scale, float originX, float originY,
                                    const SDL_Rect& viewport, bool full) {
    collect(root, scale, originX, originY, viewport);
    // A new scale, origin or viewport moves everything, so the old boxes say nothing about the
    // pixels on the target.
    full = full || !havePrevious_ || scale != lastScale_ || originX != lastOriginX_ || originY != lastOriginY_ ||
           !sameRect(viewport, dirtyViewport_);
    dirty_.clear();
    if (!full) {
        full = !changedAreas(dirty_);
        long long total = 0;
        for (const SDL_Rect& r : dirty_) total += area(r);
        // Above half the viewport a full redraw is taken instead: for 960 × 640 = 614400 pixels,
        // that is from 307201 changed pixels on.
        if (total * 2 > area(viewport)) full = true;
    }
    if (full) {
        // The clear covers the whole target, including what lies outside the viewport; the clip
        // set after it then keeps the pictures inside.
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderSetClipRect(renderer_, &viewport);
        paint(nullptr);
        // Replaces whatever changedAreas left behind with the one area really drawn.
        dirty_.assign(1, viewport);
    } else {
        for (const SDL_Rect& r : dirty_) {
            SDL_RenderSetClipRect(renderer_, &r);
            // The area is blacked out without blending first; translucent quads would otherwise
            // mix with the last frame's pixels.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderFillRect(renderer_, &r);
            paint(&r);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    lastFull_ = full;
    // The swap hands the old vector's storage to quads_, which collect empties at the next frame.
    // Texture pointers in previous_ may go stale, which does no harm because those quads are
    // compared and not drawn.
    previous_.swap(quads_);
    havePrevious_ = true;
    lastScale_ = scale;
    lastOriginX_ = originX;
    lastOriginY_ = originY;
    dirtyViewport_ = viewport;
}

// Records a view and then its children, so parents lie beneath children and later siblings above
// earlier ones. A hidden or fully transparent view ends the walk for its whole subtree. Alpha
// multiplies on the way down: 0.5 inside 0.5 shows at 0.25.
void SceneRenderer::drawView(const View& view, const AffineTransform& parent, float parentAlpha) {
    if (view.isHidden()) return;
    const float alpha = parentAlpha * view.presentationAlpha();
    if (alpha <= 0) return;

    // A point q of the view maps into its parent as centre + T(q − centre of bounds).
    const Rect bounds = view.presentationBounds();
    const Point center = view.presentationCenter();
    const AffineTransform t = view.presentationTransform();
    const Point bc = bounds.center();
    // With the bounds' centre at (50, 50), the view's centre at (200, 100) and a scale of 2, the
    // offsets are 200 − 100 = 100 and 100 − 100 = 0, so (50, 50) lands on (200, 100) and the view
    // scales about its centre.
    AffineTransform local{t.a,
                          t.b,
                          t.c,
                          t.d,
                          center.x + t.tx - (t.a * bc.x + t.c * bc.y),
                          center.y + t.ty - (t.b * bc.x + t.d * bc.y)};
    const AffineTransform m = then(local, parent);

    if (view.backgroundColor().a > 0)
        record(view, 0, m, bounds.standardized(), nullptr, toSDL(view.backgroundColor(), alpha), {}, 0);
    if (auto* imageView = dynamic_cast<const ImageView*>(&view)) {
        if (const auto& image = imageView->image()) {
            // The texture is made only for pictures that show: a tile far off screen costs nothing.
            const Rect r = bounds.standardized();
            // White leaves the picture's own colours alone, so only the alpha has an effect.
            const SDL_Color tint{255, 255, 255, channel(alpha)};
            if (!quad(m, r, nullptr, tint, Texels{image->pixelWidth(), image->pixelHeight()}, true)) {
                const ImageEntry& entry = textureFor(image);
                // Differs between the files of one picture, so a switch to a sharper file counts
                // as a change of look.
                const uint64_t content = reinterpret_cast<uintptr_t>(image.get()) * 4 + static_cast<uint64_t>(entry.fileScale);
                record(view, 1, m, r, entry.texture, tint, Texels{entry.width, entry.height, entry.opaque}, content);
            }
        }
    } else if (auto* label = dynamic_cast<const Label*>(&view)) {
        drawLabel(*label, m, alpha, bounds);
    }
    for (const auto& child : view.subviews()) drawView(*child, m, alpha);
}

// Draws one rectangle under m, or with cullOnly just tests it. True means the quad is dealt with,
// drawn or skipped; false comes only from a cullOnly call and means that it may show. Upright
// quads take SDL's rectangle calls, all others two triangles.
bool SceneRenderer::quad(const AffineTransform& m, const Rect& inner, SDL_Texture* texture, SDL_Color color,
                         Texels texels, bool cullOnly) {
    float x0 = inner.minX(), y0 = inner.minY(), x1 = inner.maxX(), y1 = inner.maxY();
    const bool textured = texels.width > 0 && texels.height > 0;
    if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f && m.a > 0 && m.d > 0) {
        // Upright quads, most of a frame, go through SDL's rectangle copies and fills, several times faster in
        // software than its triangles; the copy takes the texture's inner texels, so the border plays no part.
        // Snapped to whole pixels: a picture drawn at its own size is then a plain copy rather than a resampling,
        // and neighbouring tiles meet without a seam.
        const SDL_FPoint a = map(m, x0, y0), b = map(m, x1, y1);
        // Each edge is rounded by itself, not the width. Tiles from 0 to 33.4 and from 33.4 to
        // 66.8 become 0 to 33 and 33 to 67, sharing the edge at 33.
        const float left = std::round(a.x), top = std::round(a.y);
        const SDL_FRect dst{left, top, std::round(b.x) - left, std::round(b.y) - top};
        if (dst.w <= 0 || dst.h <= 0 || dst.x + dst.w <= viewport_.x || dst.y + dst.h <= viewport_.y ||
            dst.x >= viewport_.x + viewport_.w || dst.y >= viewport_.y + viewport_.h) {
            ++skipped_;
            return true;
        }
        if (cullOnly) return false;
        // Blending is dropped only if neither the tint nor any texel lets the background through.
        const bool opaque = color.a == 255 && (!textured || texels.opaque);
        if (!textured) {
            SDL_SetRenderDrawBlendMode(renderer_, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
            SDL_RenderFillRectF(renderer_, &dst);
        } else if (texture) {
            SDL_Rect src{kBorder, kBorder, texels.width, texels.height};
            SDL_FRect to = dst;
            // A stretched picture that reaches past the screen (a backdrop tile) is cut down to the texels that
            // show: SDL's software renderer would otherwise scale the whole picture into a scratch surface first.
            const float vx1 = static_cast<float>(viewport_.x + viewport_.w),
                        vy1 = static_cast<float>(viewport_.y + viewport_.h);
            if (dst.x < viewport_.x || dst.y < viewport_.y || dst.x + dst.w > vx1 || dst.y + dst.h > vy1) {
                const float sx = dst.w / texels.width, sy = dst.h / texels.height;
                auto span = [](float from, float to, float origin, float step, int count) {
                    // Rounding down at the start and up at the end keeps texels that show only in
                    // part. For a picture starting at −50 with 4 pixels a texel and the screen at
                    // 0, 50 / 4 = 12.5 gives texel 12 as the first.
                    int first = std::clamp(static_cast<int>(std::floor((from - origin) / step)), 0, count);
                    int last = std::clamp(static_cast<int>(std::ceil((to - origin) / step)), first, count);
                    return std::make_pair(first, last);
                };
                auto [tx0, tx1] = span(std::max(dst.x, float(viewport_.x)), std::min(dst.x + dst.w, vx1), dst.x, sx,
                                       texels.width);
                auto [ty0, ty1] = span(std::max(dst.y, float(viewport_.y)), std::min(dst.y + dst.h, vy1), dst.y, sy,
                                       texels.height);
                src = {kBorder + tx0, kBorder + ty0, tx1 - tx0, ty1 - ty0};
                // The target is moved by whole texels at the same scale, so the picture does not
                // shift: first texel 12 in that example starts at −50 + 48 = −2.
                to = {dst.x + tx0 * sx, dst.y + ty0 * sy, (tx1 - tx0) * sx, (ty1 - ty0) * sy};
            }
            SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
            SDL_SetTextureAlphaMod(texture, color.a);
            if (src.w > 0 && src.h > 0) SDL_RenderCopyF(renderer_, texture, &src, &to);
        }
        ++drawn_;
        return true;
    }
    if (texture) {
        // Tint and alpha travel in the vertex colours here, so modulation left by an upright copy
        // of the same texture is set back to neutral.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    if (textured) {
        // The texture's transparent border lies outside the rectangle, one texel wide at the texture's scale.
        const float ex = (x1 - x0) / texels.width * kBorder, ey = (y1 - y0) / texels.height * kBorder;
        x0 -= ex;
        y0 -= ey;
        // SDL's software renderer copies upright and half-turned quads exactly, but samples every other quad as
        // if the texture were one texel shorter, never reaching the last column and row. There the quad ends
        // where the picture ends, so the border it drops is the one beyond the far edge and the picture keeps
        // its place and size.
        const bool copied = std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f && (m.a > 0) == (m.d > 0);
        // Upright quads have returned by now, so copied stands for a half turn, where both far
        // edges take the border as the near ones did.
        if (!software_ || copied) {
            x1 += ex;
            y1 += ey;
        }
    }
    SDL_FPoint p[4] = {map(m, x0, y0), map(m, x1, y0), map(m, x1, y1), map(m, x0, y1)};
    // The test uses the box round the four corners. A turned quad may pass although only its box
    // touches the viewport, which costs a needless draw but loses nothing visible.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const auto& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    if (maxX <= viewport_.x || maxY <= viewport_.y || minX >= viewport_.x + viewport_.w ||
        minY >= viewport_.y + viewport_.h || maxX - minX <= 0 || maxY - minY <= 0) {
        ++skipped_;
        return true;
    }
    if (cullOnly) return false;
    // Without this, a picture whose texture could not be made would be drawn as a plain coloured
    // rectangle.
    if (!texture && textured) return true;
    SDL_Vertex v[4] = {{p[0], color, {0, 0}}, {p[1], color, {1, 0}}, {p[2], color, {1, 1}}, {p[3], color, {0, 1}}};
    // Two triangles share the diagonal from the top left corner to the bottom right one.
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
    ++drawn_;
    return true;
}

// Finds or makes the texture for a picture, cached by the picture's address. Since an address can
// be used again, a hit counts only if the weak pointer still leads to this very picture and the
// file's scale is the one wanted now.
const SceneRenderer::ImageEntry& SceneRenderer::textureFor(const std::shared_ptr<Image>& image) {
    // The picture's file for this output: after the window grows, the same image view is drawn from its sharper
    // file without the game loading anything again.
    const Image::Pixels pixels = image->pixelsForScale(pictureScale_);
    auto it = images_.find(image.get());
    if (it != images_.end()) {
        if (it->second.image.lock() == image && it->second.fileScale == pixels.scale) return it->second;
        // Another picture now lives at that address (the old texture belonged to a picture that is gone), or the
        // output now wants another of this picture's files.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        images_.erase(it);
    }
    // The entry is stored even if no texture comes of it, so a failure is not tried again at every
    // frame.
    ImageEntry entry{image, nullptr, false, pixels.scale, pixels.width, pixels.height};
    if (auto* surface = static_cast<SDL_Surface*>(pixels.surface)) {
        entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (entry.texture) SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        // Backdrops are opaque: copied without blending they cost a fraction of a blended copy.
        entry.opaque = true;
        SDL_LockSurface(surface);
        // The scan leaves out the border, which is transparent and would make every picture count
        // as translucent. It stops at the first texel whose alpha is below 255.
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
    }
    return images_[image.get()] = entry;
}

const SceneRenderer::TextEntry* SceneRenderer::textFor(const Label& label, int pixelSize) {
    // The separators keep the fields apart: without them, size 1 with text "2x" and size 12 with
    // text "x" would give the same key.
    std::string key = label.fontFamily() + '\x1f' + std::to_string(pixelSize) + '\x1f' + label.text();
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextEntry e;
        // A text that cannot be rasterised still gets an entry, with a null texture that drawLabel
        // skips.
        if (SDL_Surface* s = rasteriseText(label.text(), label.fontFamily(), pixelSize)) {
            e.texture = SDL_CreateTextureFromSurface(renderer_, s);
            e.width = s->w - 2 * kBorder;
            e.height = s->h - 2 * kBorder;
            SDL_FreeSurface(s);
            if (e.texture) SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        }
        // Must be taken before the key is moved into the map.
        e.content = std::hash<std::string>{}(key);
        it = texts_.emplace(std::move(key), e).first;
    }
    // The stamp that sweep reads to tell texts in use from abandoned ones.
    it->second.lastUsed = frame_;
    return &it->second;
}

void SceneRenderer::drawLabel(const Label& label, const AffineTransform& m, float alpha, const Rect& bounds) {
    if (label.text().empty() || label.fontSize() <= 0) return;
    // Rasterised at the pixels the label covers on this output, so text stays sharp at every window size.
    const float pixelsPerPoint = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    // A 17 point font at 1.5 pixels a point gives 25.5, rounded to 26. The size is at least 1, so
    // the division below is sound.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(label.fontSize() * pixelsPerPoint)));
    const TextEntry* text = textFor(label, pixelSize);
    if (!text || !text->texture) return;
    // Uses the rounded size, so the text keeps its intended size in points: at 17 / 26, a text 130
    // pixels wide measures 85 points.
    const float pointsPerPixel = label.fontSize() / pixelSize;
    const float w = text->width * pointsPerPixel, h = text->height * pointsPerPixel;
    float x = bounds.minX();
    if (label.textAlignment() == TextAlignment::Center) x = bounds.center().x - w / 2;
    else if (label.textAlignment() == TextAlignment::Right) x = bounds.maxX() - w;
    float y = bounds.center().y - h / 2;
    // An upright label lands on whole pixels, so its glyphs are copied texel for pixel.
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        // Rounds in pixels and maps back to points. With m.a = 2 and tx = 0, x = 10.3 gives 20.6,
        // rounds to 21 and returns as 10.5.
        x = (std::round(m.a * x + m.tx) - m.tx) / m.a;
        y = (std::round(m.d * y + m.ty) - m.ty) / m.d;
    }
    const Texels texels{text->width, text->height};
    const Color shadow = label.shadowColor();
    // The shadow is recorded first so that it lies beneath the text. Both use one texture and
    // differ in colour, place and part number.
    if (shadow.a > 0) {
        const Size off = label.shadowOffset();
        record(label, 2, m, Rect(x + off.width, y + off.height, w, h), text->texture, toSDL(shadow, alpha), texels,
               text->content);
    }
    record(label, 3, m, Rect(x, y, w, h), text->texture, toSDL(label.textColor(), alpha), texels, text->content);
}

void SceneRenderer::sweep() {
    // Readouts change their text all the time; textures not drawn for a while are let go.
    for (auto it = texts_.begin(); it != texts_.end();) {
        // A text seen again within 120 frames keeps its texture; one gone for longer is rasterised
        // anew when it returns.
        if (frame_ - it->second.lastUsed > 120) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    // Pictures are looked through only every 64 frames. One that is still alive keeps its texture
    // even while no view shows it.
    if (frame_ % 64 == 0) {
        for (auto it = images_.begin(); it != images_.end();) {
            if (it->second.image.expired()) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = images_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

namespace {

// Builds one running hash from the values added, in the order they are added.
struct Hasher {
    uint64_t h = 1469598103934665603ULL;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    }
    template <class T>
    void add(const T& v) {
        // Takes the raw bytes, so it suits plain values without padding; sign therefore adds
        // structures field by field.
        bytes(&v, sizeof v);
    }
    void add(const std::string& s) {
        // The length goes in first, so that "ab" followed by "c" differs from "a" followed by
        // "bc".
        add(s.size());
        bytes(s.data(), s.size());
    }
};

// Feeds in a view and its subtree, parent first. Views and pictures count by address, so two trees
// that look alike but consist of different views sign differently.
void sign(Hasher& h, const View& v) {
    h.add(&v);
    h.add(v.isHidden());
    // Nothing inside a hidden view is added, so changes there leave the signature as it was.
    if (v.isHidden()) return;
    const Point c = v.presentationCenter();
    const Rect b = v.presentationBounds();
    const AffineTransform t = v.presentationTransform();
    const float alpha = v.presentationAlpha();
    const Color bg = v.backgroundColor();
    h.add(c.x), h.add(c.y), h.add(b.origin.x), h.add(b.origin.y), h.add(b.size.width), h.add(b.size.height);
    h.add(t.a), h.add(t.b), h.add(t.c), h.add(t.d), h.add(t.tx), h.add(t.ty), h.add(alpha);
    h.add(bg.r), h.add(bg.g), h.add(bg.b), h.add(bg.a);
    if (auto* iv = dynamic_cast<const ImageView*>(&v)) {
        h.add(iv->image().get());
    } else if (auto* label = dynamic_cast<const Label*>(&v)) {
        const Color tc = label->textColor(), sc = label->shadowColor();
        h.add(label->text());
        h.add(label->fontFamily());
        h.add(label->fontSize());
        h.add(label->textAlignment());
        h.add(tc.r), h.add(tc.g), h.add(tc.b), h.add(tc.a), h.add(sc.r), h.add(sc.g), h.add(sc.b), h.add(sc.a);
        h.add(label->shadowOffset().width), h.add(label->shadowOffset().height);
    }
    // The count marks where a list of children ends, which tells a grandchild from a sibling.
    h.add(v.subviews().size());
    for (const auto& child : v.subviews()) sign(h, *child);
}

}  // namespace

// Equal signatures for two moments mean, barring a hash collision, that nothing covered by sign
// has changed. No renderer is needed.
uint64_t treeSignature(const View& root) {
    Hasher h;
    sign(h, root);
    return h.h;
}

namespace {

// The renderer draws into the surface and the scene's textures belong to the renderer, so they
// must be released in the order scene, renderer, surface.
struct OffscreenTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SceneRenderer> scene;
};

// One target for each scale, kept between calls so that its textures are reused.
std::map<int, OffscreenTarget>& targets() {
    static std::map<int, OffscreenTarget> t;
    return t;
}

}  // namespace

// Returns a surface that the target keeps: the caller must not free it, and the next call at the
// same scale draws over it. Null means that the surface or renderer could not be made; the
// renderer then stays null, so the next call tries again.
SDL_Surface* drawOffscreen(const View& root, int scale) {
    scale = std::max(1, scale);
    OffscreenTarget& t = targets()[scale];
    if (!t.renderer) {
        t.surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(Window::kWidth) * scale,
                                                   static_cast<int>(Window::kHeight) * scale, 32,
                                                   SDL_PIXELFORMAT_ARGB8888);
        if (!t.surface) return nullptr;
        t.renderer = SDL_CreateSoftwareRenderer(t.surface);
        if (!t.renderer) {
            SDL_FreeSurface(t.surface);
            t.surface = nullptr;
            return nullptr;
        }
        t.scene = std::make_unique<SceneRenderer>(t.renderer);
    }
    // The surface still holds the picture of the last call.
    SDL_SetRenderDrawColor(t.renderer, 0, 0, 0, 255);
    SDL_RenderClear(t.renderer);
    SDL_Rect viewport{0, 0, t.surface->w, t.surface->h};
    t.scene->draw(root, static_cast<float>(scale), 0, 0, viewport);
    // SDL may queue drawing commands; the flush carries them out before the caller reads the
    // pixels.
    SDL_RenderFlush(t.renderer);
    return t.surface;
}

void shutdown() {
    for (auto& [scale, t] : targets()) {
        t.scene.reset();
        if (t.renderer) SDL_DestroyRenderer(t.renderer);
        if (t.surface) SDL_FreeSurface(t.surface);
    }
    // Emptying the map lets a later drawOffscreen build its targets afresh instead of using freed
    // ones.
    targets().clear();
    shutdownText();
}

}  // namespace render

Pixmap renderOffscreen(const View& root, int scale) {
    Pixmap out;
    SDL_Surface* s = render::drawOffscreen(root, scale);
    if (!s) return out;
    out.width = s->w;
    out.height = s->h;
    out.pixels.resize(static_cast<size_t>(s->w) * s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                static_cast<size_t>(y) * s->pitch);
        uint32_t* dst = &out.pixels[static_cast<size_t>(y) * s->w];
        // Moves alpha from the top byte to the bottom one: 0x80AABBCC becomes 0xAABBCC80.
        for (int x = 0; x < s->w; ++x) dst[x] = (row[x] << 8) | (row[x] >> 24);
    }
    SDL_UnlockSurface(s);
    return out;
}

bool Pixmap::savePNG(const std::string& path) const {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return false;
    // The surface borrows the vector's memory, with rows of width · 4 bytes and no gaps; freeing
    // it leaves the pixels in place.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace platform
