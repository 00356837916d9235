#include "platform/Image.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/Bundle.h"
#include "platform/ImageView.h"
#include "platform/Log.h"
#include "platform/View.h"
#include "platform/internal/PictureDecoder.h"
#include "platform/internal/PicturePreparation.h"

namespace platform {

namespace {

int gPreferredScale = 1;

// Weak, so that the pictures of a screen that is gone go with it; named() reads them again if it comes back.
std::map<std::string, std::weak_ptr<Image>>& cache() {
    static std::map<std::string, std::weak_ptr<Image>> images;
    return images;
}

// Pictures named but not decoded yet, in the order they were named, for decodeAhead.
std::vector<std::weak_ptr<Image>>& pending() {
    static std::vector<std::weak_ptr<Image>> images;
    return images;
}

// Adds a picture to decode ahead. Where nothing decodes ahead (headless, and between the window's frames only
// while it is idle) the pictures of screens that are gone would pile up, each holding its memory through its
// weak reference, so those are dropped whenever the list has doubled.
void remember(const std::shared_ptr<Image>& image) {
    static size_t pruneAt = 256;
    auto& list = pending();
    list.push_back(image);
    if (list.size() < pruneAt) return;
    list.erase(std::remove_if(list.begin(), list.end(), [](const std::weak_ptr<Image>& w) { return w.expired(); }),
               list.end());
    pruneAt = std::max<size_t>(256, 2 * list.size());
}

std::map<std::string, Size>& expectedSizes() {
    static std::map<std::string, Size> sizes;
    return sizes;
}

// Magenta and black squares of 8 pixels, prepared for the renderer: no picture of the game looks like it, so a
// broken one is seen.
SDL_Surface* placeholderPixels(int w, int h) {
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_RGBA32);
    if (!pixels) return nullptr;
    SDL_LockSurface(pixels);
    for (int y = 0; y < pixels->h; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(static_cast<char*>(pixels->pixels) + static_cast<size_t>(y) * pixels->pitch);
        for (int x = 0; x < pixels->w; ++x) {
            const bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            row[4 * x + 0] = magenta ? 255 : 0;
            row[4 * x + 1] = 0;
            row[4 * x + 2] = magenta ? 255 : 0;
            row[4 * x + 3] = 255;
        }
    }
    SDL_UnlockSurface(pixels);
    SDL_Surface* prepared = render::preparePicture(pixels);
    SDL_FreeSurface(pixels);
    return prepared;
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// "dir/name.png" with scale 2 becomes "dir/name@2x.png".
std::string scaledName(const std::string& path, int scale) {
    if (scale == 1) return path;
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "@" + std::to_string(scale) + "x" + path.substr(dot);
}

}  // namespace

Image::Image(std::string path, SDL_Surface* surface, int pixelWidth, int pixelHeight, int scale)
    : path_(std::move(path)),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      scale_(std::clamp(scale, 1, 3)),
      size_{static_cast<float>(pixelWidth) / std::max(1, scale), static_cast<float>(pixelHeight) / std::max(1, scale)} {
    variants_[static_cast<size_t>(scale_)] = {surface, pixelWidth, pixelHeight, true};
}

Image::~Image() {
    // A window may hold a texture of this picture: it lets it go before its next frame.
    View::shownMayHaveChanged();
    for (const Variant& v : variants_)
        if (v.surface) SDL_FreeSurface(v.surface);
}

namespace {

// Whether a file's header gives the size the picture must have at the file's scale, `points` times the scale (to
// within the rounding of a size in points that is not whole); else `why` says what it gave.
bool sizeFits(const picture::Header& header, Size points, int scale, std::string& why) {
    const float w = points.width * static_cast<float>(scale), h = points.height * static_cast<float>(scale);
    if (std::fabs(static_cast<float>(header.width) - w) < 1 && std::fabs(static_cast<float>(header.height) - h) < 1)
        return true;
    why = "it is " + std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels where " +
          std::to_string(static_cast<int>(std::lround(w))) + " x " + std::to_string(static_cast<int>(std::lround(h))) +
          " are expected at scale " + std::to_string(scale);
    return false;
}

// Decodes one file of `width` x `height` pixels into the renderer's bordered form; null when it is missing, or
// when it is not a PNG or JPEG of that size or does not decode, and then `error` says why.
SDL_Surface* decode(const std::string& file, int width, int height, std::string* error) {
    if (!isFile(file)) return nullptr;
    std::string why;
    SDL_Surface* decoded = picture::loadFile(file, why, width, height);
    if (!decoded) {
        if (error) *error = why;
        return nullptr;
    }
    SDL_Surface* prepared = render::preparePicture(decoded);
    SDL_FreeSurface(decoded);
    if (!prepared && error) *error = SDL_GetError();
    return prepared;
}

// The sharpest scale not above the wanted one first, then the sharper ones.
std::vector<int> searchOrder(int wanted) {
    std::vector<int> order;
    for (int s = wanted; s >= 1; --s) order.push_back(s);
    for (int s = wanted + 1; s <= 3; ++s) order.push_back(s);
    return order;
}

}  // namespace

std::shared_ptr<Image> Image::named(const std::string& path) {
    auto& images = cache();
    if (auto it = images.find(path); it != images.end()) {
        if (auto image = it->second.lock()) return image;
        images.erase(it);
    }

    std::optional<std::string> full = Bundle::resolve(path);
    if (!full) {
        log("image not found: %@", path);
        return nullptr;
    }
    std::string base = *full;
    // A name without a type is a PNG picture, as the game names most of its pictures.
    if (std::filesystem::path(path).extension().empty()) base += ".png";

    // A picture the game ships has one size at each scale (the resource list's, in points); one it does not list
    // may have any size within the bound. Either way nothing is decoded now, only the header read: a file that is
    // not a PNG or JPEG, or whose header is broken or gives another size or one past the bound, is said once, here,
    // and drawn from then on as a placeholder from the cache, the size the game expects.
    const auto expected = expectedSizes().find(path);
    for (int s : searchOrder(gPreferredScale)) {
        const std::string file = scaledName(base, s);
        if (!isFile(file)) continue;
        picture::Header header;
        std::string why;
        if (!picture::readFileHeader(file, header, why) ||
            (expected != expectedSizes().end() && !sizeFits(header, expected->second, s, why))) {
            log("picture cannot be decoded: %@ (%@); a placeholder is drawn instead", file, why);
            auto image = placeholder(path);
            images[path] = image;
            return image;
        }
        auto image = std::make_shared<Image>(path, nullptr, header.width, header.height, s);
        image->file_ = base;
        Variant& v = image->variants_[static_cast<size_t>(s)];
        v.tried = false;
        v.decodable = true;
        images[path] = image;
        remember(image);
        return image;
    }
    log("image not found: %@", path);
    return nullptr;
}

std::shared_ptr<Image> Image::placeholder(const std::string& path) {
    Size size{32, 32};
    if (auto it = expectedSizes().find(path); it != expectedSizes().end() && it->second.width > 0) size = it->second;
    const int w = std::max(1, static_cast<int>(std::ceil(size.width)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height)));
    auto image = std::make_shared<Image>(path, placeholderPixels(w, h), w, h, 1);
    image->size_ = size;
    image->placeholder_ = true;
    return image;
}

void Image::setExpectedSizes(const std::vector<ResourceFile>& files) {
    auto& sizes = expectedSizes();
    sizes.clear();
    for (const ResourceFile& f : files)
        if (f.size.width > 0 && f.size.height > 0) sizes[f.path] = f.size;
}

bool Image::loadVariant(int fileScale) const {
    Variant& v = variants_[static_cast<size_t>(fileScale)];
    if (!v.tried) {
        v.tried = true;
        if (!file_.empty()) {
            // Every file of the picture must have the picture's size at its own scale: a sibling that says
            // otherwise is refused before it is decoded.
            const int w = static_cast<int>(std::lround(size_.width * static_cast<float>(fileScale)));
            const int h = static_cast<int>(std::lround(size_.height * static_cast<float>(fileScale)));
            std::string error;
            const std::string file = scaledName(file_, fileScale);
            picture::Header header;
            if (isFile(file) && picture::readFileHeader(file, header, error) && sizeFits(header, size_, fileScale, error))
                v.surface = decode(file, header.width, header.height, &error);
            if (v.surface) v.width = header.width, v.height = header.height;
            v.decodable = v.surface != nullptr;
            // A file that turns out not to decode, or not to be the picture's size: said once, and drawn as a
            // placeholder of the size the picture has at that scale.
            if (!v.surface && !error.empty()) {
                log("picture cannot be decoded: %@ (%@); a placeholder is drawn instead", file, error);
                // Never larger than a picture may be decoded, whatever the scale.
                v.width = std::clamp(w, 1, picture::kLargestSide);
                v.height = std::clamp(h, 1, picture::kLargestSide);
                v.surface = placeholderPixels(v.width, v.height);
                placeholder_ = true;
            }
        }
    }
    return v.surface != nullptr;
}

void Image::releasePixels() const {
    if (file_.empty()) return;
    for (Variant& v : variants_)
        if (v.surface && v.decodable) {
            SDL_FreeSurface(v.surface);
            v.surface = nullptr;
            v.tried = false;
        }
}

int Image::decodeAhead(int scale, int most, size_t largestBytes) {
    auto& list = pending();
    int decoded = 0;
    size_t k = 0;
    std::vector<std::weak_ptr<Image>> held;
    for (; k < list.size() && decoded < most; ++k) {
        auto image = list[k].lock();
        if (!image || image->hasPixels()) continue;
        if (image->heldBack_) {
            held.push_back(image);
            continue;
        }
        const int fileScale = image->fileScaleFor(scale);
        const size_t bytes = static_cast<size_t>(image->pixelWidth_) * static_cast<size_t>(image->pixelHeight_) * 4 *
                             static_cast<size_t>(fileScale * fileScale) / static_cast<size_t>(image->scale_ * image->scale_);
        if (bytes > largestBytes) continue;
        // A picture whose views are all off screen belongs to a screen not shown (a match's options overlay,
        // the about screen) and is decoded if that screen is ever drawn. One no view shows is held by the game
        // to be shown next (a frame of the bow's draw), which is what decoding ahead is for.
        if (image->onlyOnScreensNotShown()) continue;
        image->pixelsForScale(scale);
        ++decoded;
    }
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(k));
    list.insert(list.begin(), held.begin(), held.end());
    return decoded;
}

bool Image::onlyOnScreensNotShown() const {
    return !views_.empty() && std::none_of(views_.begin(), views_.end(), [](const ImageView* v) { return v->isShown(); });
}

bool Image::hasPixels() const {
    return std::any_of(variants_.begin(), variants_.end(), [](const Variant& v) { return v.surface != nullptr; });
}

int Image::fileScaleFor(int scale) const {
    scale = std::clamp(scale, 1, 3);
    int& chosen = chosen_[static_cast<size_t>(scale)];
    if (chosen == 0) {
        // Chosen by which files exist, so that choosing decodes nothing.
        chosen = scale_;
        if (!file_.empty())
            for (int s : searchOrder(scale))
                if (s == scale_ || isFile(scaledName(file_, s))) {
                    chosen = s;
                    break;
                }
    }
    return chosen;
}

Image::Pixels Image::pixelsForScale(int scale) const {
    const int chosen = fileScaleFor(scale);
    loadVariant(chosen);
    const Variant& v = variants_[static_cast<size_t>(chosen)];
    const int w = v.surface || v.width ? v.width : pixelWidth_ * chosen / scale_;
    const int h = v.surface || v.height ? v.height : pixelHeight_ * chosen / scale_;
    return {v.surface, w, h, chosen};
}

void Image::setPreferredScale(int scale) {
    scale = std::clamp(scale, 1, 3);
    if (scale != gPreferredScale) clearCache();
    gPreferredScale = scale;
}

void Image::forgetChosenFiles() {
    for (auto& [path, weak] : cache())
        if (auto image = weak.lock()) image->chosen_ = {};
    View::shownMayHaveChanged();
}

void Image::clearCache() {
    cache().clear();
    pending().clear();
}

}  // namespace platform
