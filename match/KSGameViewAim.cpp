// Aiming by touch: the drag is drawn like a bow string, its length the power and its direction reversed the
// direction of the shot. Everything here is in the match view's screen points, wherever the camera stands.

#include <cmath>
#include <numbers>

#include "match/KSGameView.h"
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

void KSGameView::beginAim(const TouchSet& touches) {
    const platform::Point p = touches.anyObject().locationInView(this);
    startx_ = p.x;
    starty_ = p.y;
    startLineNubView_->setHidden(false);
    startLineNubView_->setFrame(Rect(startx_ - 5, starty_ - 5, 10, 10));
}

void KSGameView::moveAim(const TouchSet& touches) {
    constexpr double pi = std::numbers::pi;
    const platform::Point p = touches.anyObject().locationInView(this);
    const float px = p.x;
    const float py = p.y;
    const float dx = px - startx_;
    const float dy = py - starty_;
    // The 0.001 keeps the slope finite when the finger is straight above or below the touch-down point.
    const float r = static_cast<float>(dy / (dx + 0.001));
    const double slope = std::atan(static_cast<double>(r));
    float a = px >= startx_ ? static_cast<float>(slope) : static_cast<float>(slope + pi);
    const float d = sqrtf(dx * dx + dy * dy);
    if (d == 0) a = 0;
    float power = static_cast<float>(std::fmin(d, 300.0));
    power = static_cast<float>(std::fmax(1.0, power));

    // Short drags show only the readouts; once shown, line and dot stay up until the finger lifts.
    if (power > 10) {
        endLineNumbView_->setHidden(false);
        lineView_->setHidden(false);
    }
    endLineNumbView_->setFrame(Rect(px - 5, py - 5, 10, 10));

    AffineTransform line = AffineTransform::makeTranslation(startx_, static_cast<float>(starty_ - 2.5));
    line = platform::rotate(line, a);
    line = platform::scale(line, power / 100, 1);
    line = platform::translate(line, 50, 0);
    lineView_->setTransform(line);

    auto shooter = KSPlayer::currentPlayer();
    // A crossbow always shoots at the same strength; the line still follows the finger.
    if (shooter && shooter->bowType() == "crossbow") power = 275;

    // The drag's direction is kept as a float, and the float nearest π lies just above it, so a drag straight to
    // the left comes out a hair below zero; nobody should read "-0.0˚" for a level shot.
    double degrees = (pi - a) * 57.29577951308232;
    if (degrees < 0 && degrees > -0.05) degrees = 0;
    angleLabel_->setText(platform::format("%02.1f\u02da", degrees));
    const Rect angleFrame = angleLabel_->frame();
    angleLabel_->setFrame(Rect(startx_ - 15, starty_ - 15, angleFrame.width(), angleFrame.height()));
    angleLabel_->setHidden(false);

    powerLabel_->setText(platform::format("%d", static_cast<int>(power)));
    const Rect powerFrame = powerLabel_->frame();
    powerLabel_->setFrame(Rect(px - 25, py - 50, powerFrame.width(), powerFrame.height()));
    powerLabel_->setHidden(false);

    // Each move hands the figure its own copy of the aim.
    if (shooter) shooter->scheduleAim(platform::UserInfo{power, static_cast<float>(a + pi)});
}

void KSGameView::endAim(const TouchSet& touches) {
    hideAimMarks();
    const platform::Point p = touches.anyObject().locationInView(this);
    const float dx = p.x - startx_;
    const float dy = p.y - starty_;
    if (sqrtf(dx * dx + dy * dy) > 10) fireArrow();
}
