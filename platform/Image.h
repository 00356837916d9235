#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Geometry.h"
#include "platform/View.h"

namespace platform {

// A picture from the resource folder. Decoded once and cached by path; the @2x or @3x file is taken when the
// display scale asks for it and exists. Its size in points is its pixel size divided by its scale.
class Image {
public:
    // Null (and one log line naming the path) when the picture cannot be found or decoded.
    static std::shared_ptr<Image> named(const std::string& path);

    // The scale whose pictures are preferred (1, 2 or 3); changing it empties the cache.
    static void setPreferredScale(int scale);
    static int preferredScale();
    static void clearCache();

    ~Image();
    Size size() const { return size_; }
    int scale() const { return scale_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    const std::string& path() const { return path_; }

    // The decoded pixels (an SDL surface, premultiplied or bordered as the renderer needs), opaque to game code.
    void* surface() const { return surface_; }

    Image(std::string path, void* surface, int pixelWidth, int pixelHeight, int scale);

private:
    std::string path_;
    void* surface_ = nullptr;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    int scale_ = 1;
    Size size_;
};

// Shows a picture stretched to its frame. Created from a picture it takes the picture's own size at (0, 0).
class ImageView : public View {
public:
    // From a resource path: a missing picture gives an empty image view (0, 0, 0, 0) and one log line.
    static std::shared_ptr<ImageView> create(const std::string& path);
    static std::shared_ptr<ImageView> create(std::shared_ptr<Image> image);
    // No picture: an empty view. (A bare nullptr would otherwise match both forms above.)
    static std::shared_ptr<ImageView> create(std::nullptr_t);

    explicit ImageView(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& image() const { return image_; }
    // Keeps the frame and stretches the new picture to it.
    void setImage(std::shared_ptr<Image> image);
    void setImage(const std::string& path);
    void setImage(std::nullptr_t);

private:
    std::shared_ptr<Image> image_;
};

}  // namespace platform
