// Draws view trees with SDL's renderer: into the window (WindowDriver) or into an offscreen surface
// (OffscreenRenderer).

#include "platform/internal/SceneRenderer.h"

#include <algorithm>
#include <cmath>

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
    for (auto& [key, e] : images_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [key, e] : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
}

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

void SceneRenderer::keepFrame(const Layout& layout) {
    previous_.swap(quads_);
    havePrevious_ = true;
    last_ = layout;
}

void SceneRenderer::draw(const View& root, float scale, float originX, float originY, const SDL_Rect& viewport) {
    collect(root, scale, originX, originY, viewport);
    paint(nullptr);
    // Whatever target this went to, the next piecewise frame cannot build on it.
    targetHoldsPrevious_ = false;
}

bool SceneRenderer::drawIfChanged(const View& root, float scale, float originX, float originY,
                                  const SDL_Rect& viewport, bool full) {
    collect(root, scale, originX, originY, viewport);
    const Layout layout{scale, originX, originY, viewport};
    if (!full && havePrevious_ && layout == last_) {
        std::vector<SDL_Rect> areas;
        if (changedAreas(areas) && areas.empty()) return false;
    }
    paint(nullptr);
    targetHoldsPrevious_ = false;
    keepFrame(layout);
    return true;
}

bool SceneRenderer::drawIncremental(const View& root, float scale, float originX, float originY,
                                    const SDL_Rect& viewport, bool full) {
    collect(root, scale, originX, originY, viewport);
    const Layout layout{scale, originX, originY, viewport};
    full = full || !targetHoldsPrevious_ || !(layout == last_);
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
        SDL_RenderClear(renderer_);
        SDL_RenderSetClipRect(renderer_, &viewport);
        paint(nullptr);
        dirty_.assign(1, viewport);
    } else {
        for (const SDL_Rect& r : dirty_) {
            SDL_RenderSetClipRect(renderer_, &r);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderFillRect(renderer_, &r);
            paint(&r);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    lastFull_ = full;
    targetHoldsPrevious_ = true;
    keepFrame(layout);
    return full || !dirty_.empty();
}

void SceneRenderer::drawView(const View& view, const AffineTransform& parent, float parentAlpha) {
    if (view.isHidden()) return;
    const float alpha = parentAlpha * view.presentationAlpha();
    if (alpha <= 0) return;

    // A point q of the view maps into its parent as centre + T(q − centre of bounds).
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
    const AffineTransform m = then(local, parent);

    if (view.backgroundColor().a > 0)
        record(view, 0, m, bounds.standardized(), nullptr, toSDL(view.backgroundColor(), alpha), {}, 0);
    view.emitQuads(*this, m, bounds, alpha);
    for (const auto& child : view.subviews()) drawView(*child, m, alpha);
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
    const TextEntry* text = textFor(label, pixelSize);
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
    const Texels texels{text->width, text->height};
    const Color shadow = label.shadowColor();
    if (shadow.a > 0) {
        const Size off = label.shadowOffset();
        record(label, 2, m, Rect(x + off.width, y + off.height, w, h), text->texture, toSDL(shadow, alpha), texels,
               text->content);
    }
    record(label, 3, m, Rect(x, y, w, h), text->texture, toSDL(label.textColor(), alpha), texels, text->content);
}

void SceneRenderer::record(const View& view, int part, const AffineTransform& m, const Rect& r, SDL_Texture* texture,
                           SDL_Color color, Texels texels, uint64_t content) {
    if (quad(m, r, texture, color, texels, true)) return;
    Quad q{&view, part, m, r, texture, color, texels, {}, content};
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
    if (software_ && texels.width > 0 && texels.height > 0 && isUpright(m)) {
        const SDL_FPoint a = map(m, r.minX(), r.minY()), b = map(m, r.maxX(), r.maxY());
        q.whole = std::lround(b.x) - std::lround(a.x) != texels.width ||
                  std::lround(b.y) - std::lround(a.y) != texels.height;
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
    for (const Quad& q : quads_)
        if (!clip || meets(q.box, *clip)) quad(q.m, q.rect, q.texture, q.color, q.texels);
}

bool SceneRenderer::changedAreas(std::vector<SDL_Rect>& out) const {
    auto key = [](const Quad& q) { return reinterpret_cast<uintptr_t>(q.view) * 4 + static_cast<uintptr_t>(q.part); };
    std::unordered_map<uintptr_t, size_t> before;
    before.reserve(previous_.size());
    for (size_t i = 0; i < previous_.size(); ++i) before.emplace(key(previous_[i]), i);
    std::vector<bool> kept(previous_.size(), false);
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
            out.push_back(old.box);
            out.push_back(q.box);
        }
    }
    for (size_t i = 0; i < previous_.size(); ++i)
        if (!kept[i]) out.push_back(previous_[i].box);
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
        if (merged) continue;
        for (SDL_Rect& r : out)
            for (const Quad& q : quads_)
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

bool SceneRenderer::quad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color,
                         Texels texels, bool cullOnly) {
    // Upright quads, most of a frame, go through SDL's rectangle copies and fills, several times faster in
    // software than its triangles.
    return isUpright(m) ? copyQuad(m, r, texture, color, texels, cullOnly)
                        : geometryQuad(m, r, texture, color, texels, cullOnly);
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
        }
        SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        if (src.w > 0 && src.h > 0) SDL_RenderCopyF(renderer_, texture, &src, &to);
    }
    ++drawn_;
    return true;
}

bool SceneRenderer::geometryQuad(const AffineTransform& m, const Rect& r, SDL_Texture* texture, SDL_Color color,
                                 Texels texels, bool cullOnly) {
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
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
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
    const Image::Pixels pixels = image->pixelsForScale(pictureScale_);
    auto it = images_.find(image.get());
    if (it != images_.end()) {
        if (it->second.image.lock() == image && it->second.fileScale == pixels.scale) return it->second;
        // Another picture now lives at that address (the old texture belonged to a picture that is gone), or the
        // output now wants another of this picture's files.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        images_.erase(it);
    }
    ImageEntry entry{image, nullptr, false, pixels.scale, pixels.width, pixels.height, ++textures_};
    if (SDL_Surface* surface = pixels.surface) {
        entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (entry.texture) SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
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
    }
    return images_[image.get()] = entry;
}

const SceneRenderer::TextEntry* SceneRenderer::textFor(const Label& label, int pixelSize) {
    std::string key = label.fontFamily() + '\x1f' + std::to_string(pixelSize) + '\x1f' + label.text();
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextEntry e;
        if (SDL_Surface* s = rasteriseText(label.text(), label.fontFamily(), pixelSize)) {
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

void SceneRenderer::sweep() {
    // Readouts change their text all the time; textures not drawn for a while are let go.
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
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

}  // namespace platform::render
