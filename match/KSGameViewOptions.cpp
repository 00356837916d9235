// The options overlay: the button fades it in and out, and while it is up (until it has faded out entirely)
// it receives the match's touches.

#include "match/KSGameView.h"
#include "overlay/KSOptionsScreen.h"

using platform::Timer;
using platform::View;

void KSGameView::toggleOptions() {
    if (options_)
        hideOptions();
    else
        showOptions();
}

void KSGameView::showOptions() {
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
    keep(Timer::scheduled(0.4, self(), &KSGameView::optionsIsGone));
}

void KSGameView::optionsIsGone() {
    options_ = false;
    optionsScreen_->setHidden(true);
}
