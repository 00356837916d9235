#include "shell/KSFocusHighlight.h"

using platform::Rect;

namespace {

// The ring's parent owns it; this only finds it again.
std::weak_ptr<KSFocusHighlight> shownRing;

// Corners first, then the edges, which stretch along their length.
const char* const kPieces[8] = {"focus/corner_tl.png", "focus/corner_tr.png", "focus/corner_bl.png",
                                "focus/corner_br.png", "focus/edge_top.png",  "focus/edge_bottom.png",
                                "focus/edge_left.png", "focus/edge_right.png"};

// Long enough to follow the move with the eye, short enough that a held arrow key never waits for it.
constexpr double kGlide = 0.1;

}  // namespace

KSFocusHighlight::KSFocusHighlight(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

std::shared_ptr<KSFocusHighlight> KSFocusHighlight::current() { return shownRing.lock(); }

Rect KSFocusHighlight::ringFrame(Rect f) {
    return Rect(f.x() - kOutset, f.y() - kOutset, f.width() + 2 * kOutset, f.height() + 2 * kOutset);
}

void KSFocusHighlight::show(platform::View& parent, Rect screenFrame) {
    Rect ring = ringFrame(screenFrame);
    ring.origin = parent.convertPointFromView(ring.origin, nullptr);
    auto highlight = shownRing.lock();
    if (!highlight) {
        highlight = std::make_shared<KSFocusHighlight>(ring);
        for (size_t i = 0; i < highlight->pieces_.size(); ++i) {
            highlight->pieces_[i] = platform::ImageView::create(kPieces[i]);
            highlight->addSubview(highlight->pieces_[i]);
        }
        shownRing = highlight;
    }
    // On top of whatever the screen shows, the about screen over the menu included.
    const bool onTop = highlight->superview() == &parent && parent.subviews().back() == highlight;
    if (!onTop) {
        highlight->removeFromSuperview();
        parent.addSubview(highlight);
        highlight->layOut(ring);
        return;
    }
    if (highlight->frame() == ring) return;
    View::beginAnimations("focus");
    View::setAnimationDuration(kGlide);
    highlight->layOut(ring);
    View::commitAnimations();
}

void KSFocusHighlight::hide() {
    if (auto highlight = shownRing.lock()) highlight->removeFromSuperview();
}

void KSFocusHighlight::layOut(Rect frame) {
    setFrame(frame);
    const float c = kCorner, w = frame.width(), h = frame.height();
    const Rect places[8] = {
        {0, 0, c, c},         {w - c, 0, c, c},         {0, h - c, c, c},     {w - c, h - c, c, c},
        {c, 0, w - 2 * c, c}, {c, h - c, w - 2 * c, c}, {0, c, c, h - 2 * c}, {w - c, c, c, h - 2 * c},
    };
    for (size_t i = 0; i < pieces_.size(); ++i) pieces_[i]->setFrame(places[i]);
}
