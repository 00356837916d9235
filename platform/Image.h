#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/Geometry.h"
#include "platform/View.h"

namespace platform {

// A picture from the resource folder. Decoded once and cached by path; the @2x or @3x file is taken when the
// display scale asks for it and exists. Its size in points is its pixel size divided by its scale, fixed by the
// file chosen at load; the renderer may draw it from a sharper or smaller sibling file (pixelsForScale) when the
// window's scale changes later, without the size changing.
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
    void* surface() const { return variants_[static_cast<size_t>(scale_)].surface; }

    // The pixels to draw on an output of `scale` pixels per point (1, 2 or 3): the sharpest file of this picture
    // not above that scale, else the nearest sharper one, else the file it was loaded from. A file is decoded on
    // first use and kept with the picture.
    struct Pixels {
        void* surface = nullptr;
        int width = 0;   // pixels, without the renderer's border
        int height = 0;
        int scale = 1;   // the file's own scale
    };
    Pixels pixelsForScale(int scale) const;

    Image(std::string path, void* surface, int pixelWidth, int pixelHeight, int scale);

private:
    // One file of the picture ("name.png", "name@2x.png", "name@3x.png"), by its scale.
    struct Variant {
        void* surface = nullptr;
        int width = 0;
        int height = 0;
        bool tried = false;
    };
    bool loadVariant(int fileScale) const;

    std::string path_;
    // The full path of the scale-1 file name, from which the sibling files are found; empty for a picture made
    // in memory, which has only its own pixels.
    std::string file_;
    mutable std::array<Variant, 4> variants_{};
    mutable std::array<int, 4> chosen_{};  // by output scale: the file scale drawn there, 0 until asked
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
