#pragma once

#include <memory>

#include "platform/View.h"

// The root view controller. It builds no view of its own: the launch step hands it the root view.
class KestrinViewController {
public:
    // The toolkit's orientation values; only the two landscape ones are allowed.
    static constexpr int kPortrait = 1;
    static constexpr int kPortraitUpsideDown = 2;
    static constexpr int kLandscapeRight = 3;
    static constexpr int kLandscapeLeft = 4;

    bool shouldAutorotateToInterfaceOrientation(int interfaceOrientation) const;

    const std::shared_ptr<platform::View>& view() const { return view_; }
    void setView(std::shared_ptr<platform::View> view) { view_ = std::move(view); }

private:
    std::shared_ptr<platform::View> view_;
};
