// The options overlay: the button fades it in and out, and while it is up (until it has faded out entirely)
// it receives the match's touches.

#include "match/KSGameView.h"
#include "overlay/KSOptionsScreen.h"

using platform::View;

void KSGameView::toggleOptions() {
    if (options_)
        hideOptions();
    else
        showOptions();
}

void KSGameView::showOptions() {
    // A second tap while the overlay was closing left a second close pending; it must not shut the overlay
    // that is opening now.
    if (auto pending = closing_.lock()) pending->invalidate();
    options_ = true;
    optionsScreen_->setAlpha(0);
    optionsScreen_->setHidden(false);
    optionsScreen_->show();
    View::beginAnimations("options screen");
    View::setAnimationDelay(0.2);
    View::setAnimationDuration(0.2);
    optionsScreen_->setAlpha(1);
    View::commitAnimations();
}

void KSGameView::hideOptions() {
    View::beginAnimations("options screen");
    View::setAnimationDelay(0);
    View::setAnimationDuration(0.4);
    optionsScreen_->setAlpha(0);
    View::commitAnimations();
    // The overlay keeps the touches until it has gone, so the end of the closing tap still reaches it.
    closing_ = schedule(0.4, &KSGameView::optionsIsGone);
}

void KSGameView::optionsIsGone() {
    options_ = false;
    optionsScreen_->setHidden(true);
}
