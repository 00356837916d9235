// Turn flow: the clock, the launch and the end of a shot, the turn picture, and the gate that decides which
// state of the match receives a touch.

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Format.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"

using platform::ImageView;
using platform::Rect;
using platform::TouchSet;
using platform::View;

void KSGameView::enableAI() { againstComp_ = true; }

void KSGameView::update() {
    // Once the match is over the clock keeps its last reading.
    if (gameOver_) return;
    time_->setText(platform::format("%02d:%02d", timer_ / 60, timer_ % 60));
    ++timer_;
}

void KSGameView::fireArrow() {
    auto shooter = KSPlayer::currentPlayer();
    if (!shooter) return;
    const platform::Point o = shooter->bowOrigin();

    auto arrow = KSArrow::create(Rect(o.x - 25, o.y, 61, 5), shooter->color());
    currentArrow_ = arrow;
    arrows_->addSubview(arrow);
    arrow->setPower(shooter->power(), shooter->angle());
    // Loosing passes the turn: from here on the registry's current player is the next shooter.
    arrow->flyFrominitialPosition(o);
    opponentsMove_ = false;
}

void KSGameView::arrowHitTheGround() {
    // A fatal hit has already swung the camera back to player 1; the match stays as it ended.
    if (gameOver_) return;

    auto next = KSPlayer::currentPlayer();
    if (next) {
        panToFigure(*next, "arrow hit ground");

        if (!againstComp_ && KSPlayer::players().size() > 1) {
            const char* picture = nullptr;
            if (next->playerId() == 0) picture = "popupplayer1.png";
            if (next->playerId() == 1) picture = "popupplayer2.png";
            // Without its picture the turn passes unannounced rather than waiting behind an invisible banner.
            std::shared_ptr<platform::Image> image = picture ? platform::Image::named(picture) : nullptr;
            if (image) {
                auto banner = ImageView::create(image);
                const platform::Size s = banner->frame().size;
                banner->setFrame(Rect(240 - s.width / 2, 160 - s.height / 2, s.width, s.height));
                // A shot loosed during the settling delay ends while this one is still announced, so one
                // turn can be announced twice; only the newest picture stays, and one touch clears it.
                while (!pausedView_->subviews().empty()) pausedView_->subviews().front()->removeFromSuperview();
                pausedView_->addSubview(banner);
                paused_ = true;
                pausedView_->setHidden(false);
                pausedView_->setAlpha(0);
                View::beginAnimations("fade in paused view");
                pausedView_->setAlpha(1);
                View::commitAnimations();
            }
        }

        if (againstComp_ && next->playerId() != 0) opponentsMove();
    }
    currentArrow_.reset();
}

void KSGameView::dismissTurnPicture() {
    pausedView_->setHidden(true);
    if (!pausedView_->subviews().empty()) pausedView_->subviews().front()->removeFromSuperview();
    paused_ = false;
}

void KSGameView::touchesBegan(const TouchSet& touches) {
    if (touches.empty()) return;
    // Going home removes this match from the root view, which may be its last owner; it must outlive the call.
    auto alive = self();
    if (gameOver_) {
        if (auto home = KSHomeScreen::sharedInstance()) home->takeBackControl();
    }
    if (KSArrow::flyCount() != 0) return;
    if (gameOver_) return;
    if (opponentsMove_) return;
    if (paused_) return;
    // The button opens and closes the overlay, so it is tested before the overlay takes the touch.
    const platform::Point inControls = touches.anyObject().locationInView(optionsButton_->superview());
    if (platform::rectContainsPoint(optionsButton_->frame(), inControls)) {
        toggleOptions();
        return;
    }
    if (options_) {
        optionsScreen_->optionsTouchesBegan(touches);
        return;
    }
    beginAim(touches);
}

void KSGameView::touchesMoved(const TouchSet& touches) {
    if (touches.empty()) return;
    auto alive = self();
    if (KSArrow::flyCount() != 0) return;
    if (gameOver_) return;
    if (opponentsMove_) return;
    if (paused_) return;
    if (options_) {
        optionsScreen_->optionsTouchesMoved(touches);
        return;
    }
    moveAim(touches);
}

void KSGameView::touchesEnded(const TouchSet& touches) {
    if (touches.empty()) return;
    // The overlay's home button takes the match off the screen from inside this call.
    auto alive = self();
    if (KSArrow::flyCount() != 0) return;
    if (gameOver_) return;
    if (opponentsMove_) return;
    if (paused_) {
        dismissTurnPicture();
        return;
    }
    if (options_) {
        optionsScreen_->optionsTouchesEnded(touches);
        return;
    }
    endAim(touches);
}

void KSGameView::touchesCancelled(const TouchSet&) {
    // A drag the system takes away fires nothing; only its marks go.
    hideAimMarks();
}
