#include "platform/internal/SpriteCache.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/Hash.h"
#include "platform/internal/PixelTransform.h"

namespace platform::render {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

size_t SpriteCache::KeyHash::operator()(const Key& k) const {
    Hash h(k.picture);
    h.add(k.turn);
    const float v[4] = {k.across, k.down, k.width, k.height};
    h.add(v);
    return static_cast<size_t>(h.value());
}

SpriteCache::~SpriteCache() { clear(); }

SpritePlacement SpriteCache::place(const AffineTransform& m, const Rect& r) {
    SpritePlacement p;
    // The linear part as a turn of two sides at right angles: along the first (a, b) and, a quarter turn on or
    // (mirrored) back, along the second (c, d).
    const double across = std::hypot(double(m.a), double(m.b));
    if (!(across > 0) || !(r.width() > 0) || !(r.height() > 0)) return p;
    const double angle = std::atan2(double(m.b), double(m.a));
    const double s = std::sin(angle), c = std::cos(angle);
    const double down = -m.c * s + m.d * c;
    const double shear = m.c * c + m.d * s;
    if (!(std::fabs(down) > 0) || std::fabs(shear) > 1e-4 * std::max(across, std::fabs(down))) return p;
    p.turn = static_cast<int>(std::lround(angle / (2 * kPi) * kTurns));
    p.turn = ((p.turn % kTurns) + kTurns) % kTurns;
    // The sides' lengths to 1/4096 of a pixel a point: a turn computed anew every frame leaves them a few
    // millionths from one frame to the next.
    p.across = static_cast<float>(std::round(across * 4096) / 4096);
    p.down = static_cast<float>(std::round(down * 4096) / 4096);
    if (p.across == 0 || p.down == 0) return p;
    return standing(p, r, map(m, r.center().x, r.center().y));
}

SpritePlacement SpriteCache::turned(const SpritePlacement& p, const Rect& r, int steps) {
    SpritePlacement next = p;
    next.turn = ((p.turn + steps) % kTurns + kTurns) % kTurns;
    return standing(next, r, map(p.m, r.center().x, r.center().y));
}

SpritePlacement SpriteCache::standing(SpritePlacement p, const Rect& r, SDL_FPoint centre) {
    // Quarter turns exactly, so that a mirrored or half-turned quad stays one that SDL copies texel for pixel.
    double qs = 0, qc = 1;
    switch (p.turn % (kTurns / 4) == 0 ? p.turn / (kTurns / 4) : -1) {
        case 0: qs = 0, qc = 1; break;
        case 1: qs = 1, qc = 0; break;
        case 2: qs = 0, qc = -1; break;
        case 3: qs = -1, qc = 0; break;
        default: {
            // On the diagonals SDL's rotation falls exactly between two texels for whole rows of pixels, and takes
            // one or the other depending on where on the target the quad stands: a sprite drawn there would not show
            // what the triangles show on screen. They are turned a hair further (0.06 degrees), off the ties.
            const double q = p.turn * (2 * kPi / kTurns) + (p.turn % (kTurns / 8) == 0 ? 1e-3 : 0);
            qs = std::sin(q), qc = std::cos(q);
        }
    }
    const float a = float(p.across * qc), b = float(p.across * qs), cc = float(-p.down * qs), d = float(p.down * qc);
    // Turned about the rectangle's centre as the quad stands, then moved so the first corner lands on a pixel.
    const float hx = r.center().x - r.minX(), hy = r.center().y - r.minY();
    const float cornerX = centre.x - (a * hx + cc * hy), cornerY = centre.y - (b * hx + d * hy);
    p.x = static_cast<int>(std::floor(cornerX + 0.5f));
    p.y = static_cast<int>(std::floor(cornerY + 0.5f));
    p.m = {a, b, cc, d, float(p.x) - (a * r.minX() + cc * r.minY()), float(p.y) - (b * r.minX() + d * r.minY())};
    p.usable = true;
    return p;
}

SDL_Rect SpriteCache::reach(const SpritePlacement& p, const Rect& r, float borderX, float borderY) {
    const float x0 = r.minX() - borderX, y0 = r.minY() - borderY, x1 = r.maxX() + borderX, y1 = r.maxY() + borderY;
    const SDL_FPoint c[4] = {map(p.m, x0, y0), map(p.m, x1, y0), map(p.m, x1, y1), map(p.m, x0, y1)};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const auto& q : c) {
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
    const int bx0 = static_cast<int>(std::floor(minX)) - 1, by0 = static_cast<int>(std::floor(minY)) - 1;
    const int bx1 = static_cast<int>(std::ceil(maxX)) + 1, by1 = static_cast<int>(std::ceil(maxY)) + 1;
    return {bx0, by0, bx1 - bx0, by1 - by0};
}

bool SpriteCache::draw(SDL_Renderer* renderer, uint64_t picture, const SpritePlacement& p, const Rect& r,
                       float borderX, float borderY, SDL_Color color, unsigned long long frame, const Drawer& draw) {
    const Key key{picture, p.turn, p.across, p.down, r.width(), r.height()};
    auto it = sprites_.find(key);
    if (it == sprites_.end()) {
        // A sprite costs more to make than the triangles it saves in one frame: it is made only for a quad asked
        // for again within a few frames (a still figure's), not for one that turns into the next step every frame.
        auto seen = asked_.find(key);
        if (seen == asked_.end() || frame - seen->second > kFramesAsked) {
            asked_[key] = frame;
            ++missed_;
            return false;
        }
        if (seen->second == frame) {
            ++missed_;
            return false;
        }
        asked_.erase(seen);
        it = sprites_.emplace(key, build(renderer, p, r, borderX, borderY, draw)).first;
        bytes_ += it->second.bytes;
    }
    Sprite& sprite = it->second;
    sprite.lastUsed = frame;
    if (!sprite.texture) return true;
    SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(sprite.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(sprite.texture, color.a);
    const SDL_Rect to{p.x + sprite.at.x, p.y + sprite.at.y, sprite.at.w, sprite.at.h};
    SDL_RenderCopy(renderer, sprite.texture, nullptr, &to);
    return true;
}

bool SpriteCache::prepare(SDL_Renderer* renderer, uint64_t picture, const SpritePlacement& p, const Rect& r,
                          float borderX, float borderY, unsigned long long frame, const Drawer& draw) {
    const Key key{picture, p.turn, p.across, p.down, r.width(), r.height()};
    if (sprites_.count(key)) return false;
    asked_.erase(key);
    auto it = sprites_.emplace(key, build(renderer, p, r, borderX, borderY, draw)).first;
    it->second.lastUsed = frame;
    bytes_ += it->second.bytes;
    return true;
}

SpriteCache::Sprite SpriteCache::build(SDL_Renderer* renderer, const SpritePlacement& p, const Rect& r,
                                       float borderX, float borderY, const Drawer& draw) {
    Sprite sprite;
    ++built_;
    // The scratch is drawn in with the first corner at (p.x, p.y) moved to `origin`.
    const SDL_Rect reached = reach(p, r, borderX, borderY);
    const int w = reached.w, h = reached.h;
    if (w <= 0 || h <= 0) return sprite;
    // One scratch serves every sprite, grown to the largest asked for so far.
    if (!scratch_ || w > scratchW_ || h > scratchH_) {
        if (scratch_) SDL_DestroyTexture(scratch_);
        scratchW_ = std::max(w, scratchW_);
        scratchH_ = std::max(h, scratchH_);
        scratch_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, scratchW_, scratchH_);
        if (!scratch_) {
            scratchW_ = scratchH_ = 0;
            return sprite;
        }
    }
    SDL_Texture* before = SDL_GetRenderTarget(renderer);
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer, &clip);
    SDL_SetRenderTarget(renderer, scratch_);
    const SDL_Rect area{0, 0, w, h};
    SDL_RenderSetClipRect(renderer, &area);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderFillRect(renderer, &area);
    AffineTransform local = p.m;
    local.tx -= static_cast<float>(reached.x);
    local.ty -= static_cast<float>(reached.y);
    draw(local, area);
    pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), w * 4);
    SDL_SetRenderTarget(renderer, before);
    SDL_RenderSetClipRect(renderer, clip.w > 0 ? &clip : nullptr);

    // Only the pixels the quad reached are kept: a thin arrow turned by 45 degrees leaves most of its square.
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = pixels_.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    }
    if (x0 >= x1 || y0 >= y1) return sprite;
    sprite.texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, x1 - x0, y1 - y0);
    if (!sprite.texture) return sprite;
    SDL_UpdateTexture(sprite.texture, nullptr, pixels_.data() + static_cast<size_t>(y0) * w + x0, w * 4);
    sprite.at = {reached.x - p.x + x0, reached.y - p.y + y0, x1 - x0, y1 - y0};
    sprite.bytes = static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0) * 4;
    return sprite;
}

void SpriteCache::drop(Sprite& s) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s.texture = nullptr;
    bytes_ -= s.bytes;
    s.bytes = 0;
}

void SpriteCache::sweep(unsigned long long frame) {
    for (auto it = asked_.begin(); it != asked_.end();) {
        if (frame - it->second > kFramesAsked) it = asked_.erase(it);
        else ++it;
    }
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        if (frame - it->second.lastUsed > kFramesKept) {
            drop(it->second);
            it = sprites_.erase(it);
        } else {
            ++it;
        }
    }
    if (bytes_ <= kBudget) return;
    std::vector<std::pair<unsigned long long, const Key*>> byAge;
    byAge.reserve(sprites_.size());
    for (const auto& [key, sprite] : sprites_)
        if (sprite.lastUsed != frame) byAge.emplace_back(sprite.lastUsed, &key);
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Key> gone;
    size_t left = bytes_;
    for (const auto& [used, key] : byAge) {
        if (left <= kBudget) break;
        left -= sprites_.at(*key).bytes;
        gone.push_back(*key);
    }
    for (const Key& key : gone) {
        auto it = sprites_.find(key);
        drop(it->second);
        sprites_.erase(it);
    }
}

void SpriteCache::clear() {
    for (auto& [key, sprite] : sprites_) drop(sprite);
    sprites_.clear();
    asked_.clear();
    if (scratch_) SDL_DestroyTexture(scratch_);
    scratch_ = nullptr;
    scratchW_ = scratchH_ = 0;
}

}  // namespace platform::render
