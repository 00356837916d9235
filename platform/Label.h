#pragma once

#include <string>

#include "platform/View.h"

namespace platform {

enum class TextAlignment { Left, Center, Right };

// One line of text, drawn centred vertically in its bounds. The font is found by family name through
// fontconfig, with a similar free font standing in when the family is missing. An empty text draws nothing.
// Behind the text lie, back to front, its outline (the glyphs grown by the outline's width on every side, in the
// outline's colour) and its shadow (the glyphs in the shadow's colour, moved by the shadow's offset).
class Label : public View {
public:
    static std::shared_ptr<Label> create(Rect frame);
    explicit Label(Rect frame);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& fontFamily() const { return fontFamily_; }
    float fontSize() const { return fontSize_; }
    void setFont(const std::string& family, float size);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color c);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);
    // An outline keeps the text readable over any background. None while its width is 0 or its colour clear;
    // the width is in points, so it keeps its look at every scale (at least a pixel wherever it is drawn).
    Color outlineColor() const { return outlineColor_; }
    void setOutlineColor(Color c);
    float outlineWidth() const { return outlineWidth_; }
    void setOutlineWidth(float points);

    void emitQuads(render::QuadSink& sink, const AffineTransform& toPixels, const Rect& bounds,
                   float alpha) const override;
    bool drawsOwnContent() const override { return true; }

private:
    std::string text_;
    std::string fontFamily_ = "Helvetica";
    float fontSize_ = 17;
    TextAlignment alignment_ = TextAlignment::Left;
    Color textColor_ = Color::black();
    Color shadowColor_ = Color::clear();
    Size shadowOffset_{0, -1};
    Color outlineColor_ = Color::clear();
    float outlineWidth_ = 0;
};

}  // namespace platform
