#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Image.h"
#include "platform/View.h"

namespace platform {

// Shows a picture stretched to its frame. Created from a picture it takes the picture's own size at (0, 0).
class ImageView : public View {
public:
    // From a resource path: a missing picture gives an empty image view (0, 0, 0, 0) and one log line.
    static std::shared_ptr<ImageView> create(const std::string& path);
    static std::shared_ptr<ImageView> create(std::shared_ptr<Image> image);
    // No picture: an empty view. (A bare nullptr would otherwise match both forms above.)
    static std::shared_ptr<ImageView> create(std::nullptr_t);

    explicit ImageView(std::shared_ptr<Image> image);
    ~ImageView() override;
    const std::shared_ptr<Image>& image() const { return image_; }
    // Keeps the frame and stretches the new picture to it.
    void setImage(std::shared_ptr<Image> image);
    void setImage(const std::string& path);
    void setImage(std::nullptr_t);

    void emitQuads(render::QuadSink& sink, const AffineTransform& toPixels, const Rect& bounds,
                   float alpha) const override;
    bool drawsOwnContent() const override { return true; }

    // Whether the view is in a tree on screen with nothing hidden on its way up.
    bool isShown() const;

private:
    void enlist();
    void leave();
    std::shared_ptr<Image> image_;
};

}  // namespace platform
