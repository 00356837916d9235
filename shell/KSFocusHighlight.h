#pragma once

#include <array>
#include <memory>

#include "platform/ImageView.h"
#include "platform/View.h"

// The glowing gold ring round whatever has a menu's focus. There is one at a time; it lives in the view of the
// screen it marks (the menu, the about screen, the overlay, the controls page), on top, so that it fades and
// goes with that screen. It takes no touches.
class KSFocusHighlight : public platform::View {
public:
    explicit KSFocusHighlight(platform::Rect frame);

    // Rings `screenFrame` (screen points) in `parent`; a ring already there glides to it.
    static void show(platform::View& parent, platform::Rect screenFrame);
    static void hide();
    // The ring on screen, or null.
    static std::shared_ptr<KSFocusHighlight> current();
    // The ring's frame in screen points: what it rings, with the glow round it.
    static platform::Rect ringFrame(platform::Rect screenFrame);

    // How far the ring's pictures reach out from what it rings, and the size of their corners.
    static constexpr float kOutset = 9;
    static constexpr float kCorner = 12;

private:
    void layOut(platform::Rect frame);
    std::array<std::shared_ptr<platform::ImageView>, 8> pieces_;
};
