// Turn flow: the clock, the launch and the end of a shot, the turn picture, and the gate that decides which
// state of the match receives a touch.

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "online/KSOnlineSession.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Format.h"
#include "platform/RunLoop.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"

using platform::ImageView;
using platform::Rect;
using platform::TouchSet;
using platform::View;

void KSGameView::enableAI() {
    againstComp_ = true;
    // The computer's figure wears the second player's colour but always aims a bow: its shots are worked out for
    // the bow's draw, which a crossbow's fixed one would cut short.
    for (const auto& figure : KSPlayer::players()) {
        if (figure->playerId() == 0 || figure->bowType() == "bow") continue;
        figure->setBowType("bow");
        figure->updateColor();
    }
}

void KSGameView::update() {
    // Once the match is over the clock keeps its last reading.
    if (gameOver_) return;
    time_->setText(platform::format("%02d:%02d", timer_ / 60, timer_ % 60));
    ++timer_;
}

void KSGameView::fireArrow() {
    auto shooter = KSPlayer::currentPlayer();
    if (!shooter) return;
    // The person's launch is what the computer answers, with exactly one move.
    if (againstComp_ && shooter->playerId() == 0) computerOwesMove_ = true;
    lastLaunch_ = platform::RunLoop::main().now();
    const platform::Point o = shooter->bowOrigin();

    auto arrow = KSArrow::create(Rect(o.x - 25, o.y, 61, 5), shooter->color());
    currentArrow_ = arrow;
    if (againstComp_ && shooter->playerId() != 0) computerArrow_ = arrow;
    arrows_->addSubview(arrow);
    arrow->setPower(shooter->power(), shooter->angle());
    noteLoosedAim(*shooter);
    ++shots_;
    // Online, this side's own shot goes to the other side as the figure took it.
    if (isOnline() && shooter->playerId() == localPlayer_)
        if (auto session = KSOnlineSession::current()) session->localRelease(shots_, shooter->power(), shooter->angle());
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

        if (isOnline()) {
            onlineTurnBanner(*next);
        } else if (!againstComp_ && KSPlayer::players().size() > 1) {
            const char* picture = nullptr;
            if (next->playerId() == 0) picture = "popupplayer1.png";
            if (next->playerId() == 1) picture = "popupplayer2.png";
            // Without its picture the turn passes unannounced rather than waiting behind an invisible banner.
            std::shared_ptr<platform::Image> image = picture ? platform::Image::named(picture) : nullptr;
            // Under the overlay the picture would be hidden yet hold every touch; it waits until the overlay has
            // gone, so the overlay's own taps still work and the picture is seen before the tap that ends it.
            if (image && options_)
                waitingTurnPicture_ = image;
            else if (image)
                showTurnPicture(image);
        }

        startOwedMove();
    }
    currentArrow_.reset();
}

void KSGameView::showTurnPicture(const std::shared_ptr<platform::Image>& picture) {
    auto banner = ImageView::create(picture);
    const platform::Size s = banner->frame().size;
    banner->setFrame(Rect(240 - s.width / 2, 160 - s.height / 2, s.width, s.height));
    // A shot loosed during the settling delay ends while this one is still announced, so one turn can be
    // announced twice; only the newest picture stays, and one touch clears it.
    while (!pausedView_->subviews().empty()) pausedView_->subviews().front()->removeFromSuperview();
    pausedView_->addSubview(banner);
    paused_ = true;
    pausedView_->setHidden(false);
    pausedView_->setAlpha(0);
    View::beginAnimations("fade in paused view");
    pausedView_->setAlpha(1);
    View::commitAnimations();
}

// The computer moves once for each of the person's shots, when that shot has ended. An end of shot that comes
// sooner after the newest launch than the settling delay belongs to an older shot (the person loosed during its
// delay): the newer shot's own end starts the move. While the overlay is up the move waits for it to go, so that
// the overlay keeps its touches (its home button leaves at once) and the computer never moves unseen behind it.
void KSGameView::startOwedMove() {
    if (!againstComp_ || !computerOwesMove_ || gameOver_ || options_ || opponentsMove_) return;
    if (KSArrow::flyCount() != 0 || platform::RunLoop::main().now() - lastLaunch_ < KSArrow::kSettlingDelay) return;
    auto next = KSPlayer::currentPlayer();
    if (!next || next->playerId() == 0) return;
    computerOwesMove_ = false;
    opponentsMove();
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
    // One touch at a time: a touch that begins ends whatever an earlier one left unfinished.
    if (!aimingFor_.expired()) touchesCancelled(touches);
    if (gameOver_) {
        // Online, the end of the match ends the session too, and the online page comes back.
        if (isOnline()) KSOnlineSession::leave();
        else if (auto home = KSHomeScreen::sharedInstance()) home->takeBackControl();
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
    // Only a touch whose beginning was taken as an aim moves one, and only for the figure it was taken for.
    auto shooter = aimingFor_.lock();
    if (shooter && shooter == KSPlayer::currentPlayer()) moveAim(touches);
}

void KSGameView::touchesEnded(const TouchSet& touches) {
    if (touches.empty()) return;
    // The overlay's home button takes the match off the screen from inside this call.
    auto alive = self();
    // Whatever this end does, the gesture it ends is over and its marks go; only a drag whose beginning the
    // match took as an aim for the figure whose turn it still is can loose an arrow.
    const platform::UserInfo shownAim = shownAim_;
    auto shooter = endGesture();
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
    if (shooter) endAim(*shooter, shownAim, touches);
}

void KSGameView::touchesCancelled(const TouchSet&) {
    // A touch the system takes away (the window lost the focus) ends what it began and does nothing more: its
    // marks go, the knob is let go, and a figure it had handed an aim lowers its bow with nothing loosed, the
    // aim still on its way to it cancelled. A touch that had not moved yet handed the figure nothing.
    auto alive = self();
    const bool handedAnAim = !shownAim_.empty();
    auto shooter = endGesture();
    if (shooter && handedAnAim) shooter->takeAimNow(platform::UserInfo{0.0f, shooter->angle()});
}
