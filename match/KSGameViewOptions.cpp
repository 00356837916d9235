// The options overlay: the button fades it in and out, and while it is up (until it has faded out entirely)
// it receives the match's touches.

#include "match/KSGameView.h"
#include "overlay/KSOptionsScreen.h"
#include "shell/KSMenus.h"

using platform::View;

void KSGameView::toggleOptions() {
    if (options_)
        hideOptions();
    else
        showOptions();
}

void KSGameView::showOptions() {
    // Taps while the overlay was closing each left a close pending; none of them may shut the overlay that is
    // opening now.
    for (const auto& weak : closings_)
        if (auto pending = weak.lock()) pending->invalidate();
    closings_.clear();
    options_ = true;
    optionsScreen_->setAlpha(0);
    optionsScreen_->setHidden(false);
    optionsScreen_->show();
    View::beginAnimations("options screen");
    View::setAnimationDelay(0.2);
    View::setAnimationDuration(0.2);
    optionsScreen_->setAlpha(1);
    View::commitAnimations();
    // After the keys were used the overlay opens with its focus shown.
    KSMenus::refresh();
}

void KSGameView::hideOptions() {
    View::beginAnimations("options screen");
    View::setAnimationDelay(0);
    View::setAnimationDuration(0.4);
    optionsScreen_->setAlpha(0);
    View::commitAnimations();
    // The overlay keeps the touches until it has gone, so the end of the closing tap still reaches it.
    std::erase_if(closings_, [](const std::weak_ptr<platform::Timer>& w) {
        auto live = w.lock();
        return !live || !live->isValid();
    });
    closings_.push_back(schedule(0.4, &KSGameView::optionsIsGone));
}

void KSGameView::optionsIsGone() {
    options_ = false;
    optionsScreen_->setHidden(true);
    // What waited for the overlay to go comes now: the turn picture of a shot that ended under it, or the
    // computer's move.
    if (auto picture = std::move(waitingTurnPicture_)) showTurnPicture(picture);
    startOwedMove();
}
