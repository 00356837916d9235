#pragma once

// What a view hands the renderer when it is drawn (View::emitQuads): the renderer turns pictures and text into
// textured quads of the frame.

#include <memory>

#include "platform/Geometry.h"

namespace platform {

class Image;
class Label;
class View;

namespace render {

class QuadSink {
public:
    // A picture covering `rect` of the view's own points, mapped to pixels by `toPixels`.
    virtual void picture(const View& view, const std::shared_ptr<Image>& image, const AffineTransform& toPixels,
                         const Rect& rect, float alpha) = 0;
    // A label's text (and its shadow), placed in `bounds` as the label aligns it.
    virtual void text(const Label& label, const AffineTransform& toPixels, const Rect& bounds, float alpha) = 0;

protected:
    ~QuadSink() = default;
};

}  // namespace render
}  // namespace platform
