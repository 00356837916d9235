#include "flight/KSTarget.h"

#include "platform/ImageView.h"
#include "sound/KSSoundManager.h"

using platform::Rect;

KSTarget::KSTarget(Rect frame) : View(frame) {}

std::shared_ptr<KSTarget> KSTarget::create(Rect frame) {
    auto target = std::make_shared<KSTarget>(frame);
    target->addSubview(platform::ImageView::create(std::string("target.png")));
    return target;
}

Rect KSTarget::hitRect() const {
    // Only part of the picture counts as a hit: arrows pass through its left 75 points and its foot.
    Rect f = frame();
    return Rect(f.x() + 75, f.y(), f.width() - 75, f.height() - 67);
}

void KSTarget::hitPoint(platform::Point) { KSSoundManager::playSoundWithId("AXE_SINGLE_AXE_H_HB010903"); }
