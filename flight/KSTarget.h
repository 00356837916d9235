#pragma once

#include <memory>

#include "flight/KSHitTarget.h"
#include "platform/View.h"

// The straw target of practice: arrows strike its face with a sound, nothing more.
class KSTarget : public platform::View, public KSHitTarget {
public:
    static std::shared_ptr<KSTarget> create(platform::Rect frame);
    explicit KSTarget(platform::Rect frame);

    platform::Rect hitRect() const override;  // the frame less 75 on the left and 67 at the bottom
    void hitPoint(platform::Point p) override;
};
