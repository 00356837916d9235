// Aiming by touch: the drag is drawn like a bow string, its length the power and its direction reversed the
// direction of the shot. Everything here is in the match view's screen points, wherever the camera stands.

#include <cmath>
#include <numbers>

#include "match/KSGameView.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Format.h"
#include "player/KSPlayer.h"

using platform::AffineTransform;
using platform::Rect;
using platform::TouchSet;

void KSGameView::hideAimMarks() {
    startLineNubView_->setHidden(true);
    lineView_->setHidden(true);
    endLineNumbView_->setHidden(true);
    angleLabel_->setHidden(true);
    powerLabel_->setHidden(true);
}

KSGameView::AimReading KSGameView::readAim(platform::Point finger, const KSPlayer& shooter) const {
    constexpr double pi = std::numbers::pi;
    const float dx = finger.x - startx_;
    const float dy = finger.y - starty_;
    // The 0.001 keeps the slope finite when the finger is straight above or below the touch-down point.
    const float r = static_cast<float>(dy / (dx + 0.001));
    const double slope = std::atan(static_cast<double>(r));
    AimReading aim;
    aim.direction = finger.x >= startx_ ? static_cast<float>(slope) : static_cast<float>(slope + pi);
    const float d = sqrtf(dx * dx + dy * dy);
    if (d == 0) aim.direction = 0;
    aim.lineLength = static_cast<float>(std::fmax(1.0, static_cast<float>(std::fmin(d, 300.0))));
    aim.power = aim.lineLength;
    // A crossbow always shoots at the same strength; the line still follows the finger.
    if (shooter.bowType() == "crossbow") aim.power = 275;
    // The drag's direction is kept as a float, and the float nearest π lies just above it, so a drag straight to
    // the left comes out a hair below zero; nobody should read "-0.0˚" for a level shot.
    aim.degrees = (pi - aim.direction) * 57.29577951308232;
    if (aim.degrees < 0 && aim.degrees > -0.05) aim.degrees = 0;
    return aim;
}

void KSGameView::beginAim(const TouchSet& touches) {
    auto shooter = KSPlayer::currentPlayer();
    // Against the computer the figure whose turn it is from the launch of the person's arrow until the launch of
    // the computer's own belongs to the computer: no touch aims it or looses its arrow.
    if (!shooter || (againstComp_ && shooter->playerId() != 0)) return;
    const platform::Point p = touches.anyObject().locationInView(this);
    // A point that is not finite would carry NaN into the aim, the figure and the arrow; it is no touch at all.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    aimingFor_ = shooter;
    shownAim_.clear();
    startx_ = p.x;
    starty_ = p.y;
    startLineNubView_->setHidden(false);
    startLineNubView_->setFrame(Rect(startx_ - 5, starty_ - 5, 10, 10));
}

void KSGameView::moveAim(const TouchSet& touches) {
    constexpr double pi = std::numbers::pi;
    auto shooter = aimingFor_.lock();
    if (!shooter) return;
    const platform::Point p = touches.anyObject().locationInView(this);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const AimReading aim = readAim(p, *shooter);
    // Points far apart overflow the difference; such a drag aims nowhere and hands nothing over.
    if (!std::isfinite(aim.direction)) return;

    // Short drags show only the readouts; once shown, line and dot stay up until the finger lifts.
    if (aim.lineLength > 10) {
        endLineNumbView_->setHidden(false);
        lineView_->setHidden(false);
    }
    endLineNumbView_->setFrame(Rect(p.x - 5, p.y - 5, 10, 10));

    AffineTransform line = AffineTransform::makeTranslation(startx_, static_cast<float>(starty_ - 2.5));
    line = platform::rotate(line, aim.direction);
    line = platform::scale(line, aim.lineLength / 100, 1);
    line = platform::translate(line, 50, 0);
    lineView_->setTransform(line);

    angleLabel_->setText(platform::format("%02.1f\u02da", aim.degrees));
    const Rect angleFrame = angleLabel_->frame();
    angleLabel_->setFrame(Rect(startx_ - 15, starty_ - 15, angleFrame.width(), angleFrame.height()));
    angleLabel_->setHidden(false);

    powerLabel_->setText(platform::format("%d", static_cast<int>(aim.power)));
    const Rect powerFrame = powerLabel_->frame();
    powerLabel_->setFrame(Rect(p.x - 25, p.y - 50, powerFrame.width(), powerFrame.height()));
    powerLabel_->setHidden(false);

    // Each move hands the figure its own copy of the aim; the figure's pose follows a tenth of a second behind.
    shownAim_ = platform::UserInfo{aim.power, static_cast<float>(aim.direction + pi)};
    shooter->scheduleAim(shownAim_);
}

void KSGameView::endAim(KSPlayer& shooter, platform::UserInfo aim, const TouchSet& touches) {
    constexpr double pi = std::numbers::pi;
    const platform::Point p = touches.anyObject().locationInView(this);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const float dx = p.x - startx_;
    const float dy = p.y - starty_;
    if (sqrtf(dx * dx + dy * dy) <= 10) return;
    // A drag that never moved showed no readout: it shoots as a move to where it ended would have shown.
    if (aim.empty()) {
        const AimReading reading = readAim(p, shooter);
        if (!std::isfinite(reading.direction)) return;
        aim = platform::UserInfo{reading.power, static_cast<float>(reading.direction + pi)};
    }
    // The figure takes the aim the readouts showed before the arrow leaves, whatever of it has not reached the
    // figure yet: the arrow flies with exactly that power and angle.
    shooter.takeAimNow(aim);
    fireArrow();
}

std::shared_ptr<KSPlayer> KSGameView::endGesture() {
    hideAimMarks();
    if (optionsScreen_) optionsScreen_->letGoOfKnob();
    auto shooter = aimingFor_.lock();
    aimingFor_.reset();
    shownAim_.clear();
    // The turn may have passed under a drag; it then aimed for nobody.
    if (shooter && shooter != KSPlayer::currentPlayer()) return nullptr;
    return shooter;
}
