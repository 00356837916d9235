// The computer opponent: a swing of the bow into place in ten steps, then the shot. Classic, the computer as it
// always was, shoots with the same power and an elevation drawn from a narrow band whoever stands where; the
// other levels aim at the person (match/KSComputerAim.h).

#include <cmath>
#include <numbers>

#include "flight/KSArrow.h"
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
    if (computerLevel_ == KSComputerLevel::Classic || !figure) {
        targetAngle_ = static_cast<float>(pi * (1.12 + 0.05 * randomFraction()));
    } else {
        const KSComputerAim::Shot shot = aimedShot(*figure);
        targetPower_ = shot.power;
        targetAngle_ = shot.angle;
    }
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

KSComputerAim::Shot KSGameView::aimedShot(const KSPlayer& shooter) {
    // The match's targets as an arrow meets them, and among them the person's figure.
    std::vector<platform::Rect> rects;
    size_t person = 0;
    bool found = false;
    for (const auto& weak : targets_) {
        auto target = weak.lock();
        if (!target) continue;
        auto figure = std::dynamic_pointer_cast<KSPlayer>(target);
        if (figure && figure->playerId() == 0 && !found) {
            person = rects.size();
            found = true;
        }
        rects.push_back(target->hitRect());
    }
    // Without the person's figure there is nobody to aim at, and the shot goes nowhere in particular.
    if (!found) person = rects.size();
    const KSComputerAim aim([&shooter](float power, float angle) { return shooter.launchPoint(power, angle); },
                            std::move(rects), person, shooter.bowType() == "crossbow");
    // Where its last arrow came to rest, once it has; an arrow still in the air (or gone with its layer) tells it
    // nothing new.
    if (auto last = computerArrow_.lock(); last && !last->isFlying())
        aim.noteFall(computerMemory_, last->trackedPoint());
    computerArrow_.reset();
    return aim.choose(computerLevel_, computerMemory_, [] { return randomFraction(); });
}
