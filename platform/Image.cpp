#include "platform/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/internal/PicturePreparation.h"

namespace platform {

namespace {

int gPreferredScale = 1;

std::map<std::string, std::shared_ptr<Image>>& cache() {
    static std::map<std::string, std::shared_ptr<Image>> images;
    return images;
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
    for (const Variant& v : variants_)
        if (v.surface) SDL_FreeSurface(v.surface);
}

namespace {

// Decodes one file into the renderer's bordered form; null when it is missing or not a picture.
SDL_Surface* decode(const std::string& file, int& width, int& height) {
    if (!isFile(file)) return nullptr;
    SDL_Surface* decoded = IMG_Load(file.c_str());
    if (!decoded) return nullptr;
    SDL_Surface* prepared = render::preparePicture(decoded);
    width = decoded->w;
    height = decoded->h;
    SDL_FreeSurface(decoded);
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
    if (auto it = images.find(path); it != images.end()) return it->second;

    std::optional<std::string> full = Bundle::resolve(path);
    if (!full) {
        log("image not found: %@", path);
        return nullptr;
    }
    std::string base = *full;
    // A name without a type is a PNG picture, as the game names most of its pictures.
    if (std::filesystem::path(path).extension().empty()) base += ".png";

    for (int s : searchOrder(gPreferredScale)) {
        int w = 0, h = 0;
        SDL_Surface* prepared = decode(scaledName(base, s), w, h);
        if (!prepared) continue;
        auto image = std::make_shared<Image>(path, prepared, w, h, s);
        image->file_ = base;
        images[path] = image;
        return image;
    }
    log("image not found: %@", path);
    return nullptr;
}

bool Image::loadVariant(int fileScale) const {
    Variant& v = variants_[static_cast<size_t>(fileScale)];
    if (!v.tried) {
        v.tried = true;
        if (!file_.empty()) v.surface = decode(scaledName(file_, fileScale), v.width, v.height);
    }
    return v.surface != nullptr;
}

Image::Pixels Image::pixelsForScale(int scale) const {
    scale = std::clamp(scale, 1, 3);
    int& chosen = chosen_[static_cast<size_t>(scale)];
    if (chosen == 0) {
        chosen = scale_;
        for (int s : searchOrder(scale))
            if (loadVariant(s)) {
                chosen = s;
                break;
            }
    }
    const Variant& v = variants_[static_cast<size_t>(chosen)];
    return {v.surface, v.width, v.height, chosen};
}

void Image::setPreferredScale(int scale) {
    scale = std::clamp(scale, 1, 3);
    if (scale != gPreferredScale) clearCache();
    gPreferredScale = scale;
}

void Image::clearCache() { cache().clear(); }

}  // namespace platform
