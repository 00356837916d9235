// The computer opponent: always the same power and an elevation drawn from a narrow band, shown as a swing of
// the bow in ten steps, then the shot.

#include <cmath>
#include <numbers>

#include "match/KSGameView.h"
#include "player/KSPlayer.h"

void KSGameView::opponentsMove() {
    constexpr double pi = std::numbers::pi;
    // One move at a time: a second one would drive the same aim animation and loose a second arrow.
    if (opponentsMove_) return;
    opponentsMove_ = true;
    auto figure = KSPlayer::currentPlayer();
    opponent_ = figure;
    targetPower_ = 280;
    // The figure keeps one and a half times the power it was handed.
    oldPower_ = figure ? static_cast<float>(static_cast<double>(figure->power()) * 2 / 3) : 0;
    targetAngle_ = static_cast<float>(pi * (1.12 + 0.05 * randomFraction()));
    oldAngle_ = figure ? figure->angle() : 0;
    // Unwrapped so that the bow swings the short way round.
    if (static_cast<double>(targetAngle_ - oldAngle_) > pi) oldAngle_ = static_cast<float>(oldAngle_ + 2 * pi);
    if (static_cast<double>(targetAngle_ - oldAngle_) < -pi) oldAngle_ = static_cast<float>(oldAngle_ - 2 * pi);
    targetAnimation_ = 0;
    schedule(0.1, &KSGameView::updateOpponent, {}, true);
}

void KSGameView::updateOpponent(platform::Timer& timer) {
    opponentsMove_ = true;
    targetAnimation_ = static_cast<float>(targetAnimation_ + 0.1);
    // Summed in float the progress passes 1 at the tenth step, so every move has exactly ten.
    if (targetAnimation_ > 1.0f) {
        timer.invalidate();
        schedule(0.5, &KSGameView::fireArrow);
    }
    const double t = targetAnimation_;
    const double s = 1 - t;
    const float angle = static_cast<float>(oldAngle_ * s + (targetAnimation_ * targetAngle_));
    const float power = static_cast<float>(s * oldPower_ + (targetAnimation_ * targetPower_));
    if (auto figure = opponent_.lock()) figure->scheduleAim(platform::UserInfo{power, angle, true});
}
