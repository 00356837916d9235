/*
 * Holds one line of text with its look, calling lookChanged after a setter stores a value, and
 * makes no glyphs itself.
 */
#include "platform/Label.h"

#include "platform/internal/QuadSink.h"

namespace platform {

std::shared_ptr<Label> Label::create(Rect frame) { return std::make_shared<Label>(frame); }

Label::Label(Rect frame) : View(frame) {}

void Label::setText(const std::string& text) {
    // Setting the same words again returns before lookChanged, so callers may repeat a text
    // freely; the other setters report a change even for an equal value.
    if (text == text_) return;
    text_ = text;
    lookChanged();
}

void Label::setFont(const std::string& family, float size) {
    fontFamily_ = family;
    fontSize_ = size;
    lookChanged();
}

void Label::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    lookChanged();
}

void Label::setTextColor(Color c) {
    textColor_ = c;
    lookChanged();
}

void Label::setShadowColor(Color c) {
    shadowColor_ = c;
    lookChanged();
}

void Label::setShadowOffset(Size s) {
    shadowOffset_ = s;
    lookChanged();
}

void Label::setOutlineColor(Color c) {
    outlineColor_ = c;
    lookChanged();
}

void Label::setOutlineWidth(float points) {
    outlineWidth_ = points;
    lookChanged();
}

void Label::emitQuads(render::QuadSink& sink, const AffineTransform& toPixels, const Rect& bounds,
                      float alpha) const {
    // The sink gets the label itself and reads its text and look from there.
    sink.text(*this, toPixels, bounds, alpha);
}

}  // namespace platform
