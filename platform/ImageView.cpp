/*
 * Puts a picture on screen as a view and keeps the picture's own list of views in step with it.
 * Construction and setImage enlist the view with its picture, while setImage and the destructor
 * first take it off, so the raw pointers in that list do not outlive the view. A view without a
 * picture is in no list and emits nothing.
 */
#include "platform/ImageView.h"

#include <algorithm>

#include "platform/internal/QuadSink.h"

namespace platform {

std::shared_ptr<ImageView> ImageView::create(const std::string& path) {
    // Image::named logs a picture that cannot be loaded; the view is then empty and the game goes on.
    return create(Image::named(path));
}

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<Image> image) {
    return std::make_shared<ImageView>(std::move(image));
}

std::shared_ptr<ImageView> ImageView::create(std::nullptr_t) { return create(std::shared_ptr<Image>()); }

// The size is read before the move, because the View base is initialised ahead of image_.
ImageView::ImageView(std::shared_ptr<Image> image)
    : View(image ? Rect(Point{0, 0}, image->size()) : Rect()), image_(std::move(image)) {
    enlist();
}

ImageView::~ImageView() { leave(); }

void ImageView::enlist() {
    if (!image_) return;
    image_->views_.push_back(this);
    shownMayHaveChanged();
}

void ImageView::leave() {
    if (!image_) return;
    auto& views = image_->views_;
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    shownMayHaveChanged();
}

bool ImageView::isShown() const {
    const View* v = this;
    for (; v->superview(); v = v->superview())
        if (v->isHidden()) return false;
    // The loop ends at the topmost view, which must itself be the screen's root and not hidden.
    return !v->isHidden() && v->isScreenRoot();
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    if (image == image_) return;
    // Must run while image_ still holds the old picture.
    leave();
    image_ = std::move(image);
    enlist();
    lookChanged();
}

void ImageView::setImage(std::nullptr_t) { setImage(std::shared_ptr<Image>()); }

void ImageView::setImage(const std::string& path) { setImage(Image::named(path)); }

void ImageView::emitQuads(render::QuadSink& sink, const AffineTransform& toPixels, const Rect& bounds,
                          float alpha) const {
    if (image_) sink.picture(*this, image_, toPixels, bounds.standardized(), alpha);
}

}  // namespace platform
