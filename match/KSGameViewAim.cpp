// Aiming by touch: the drag is drawn like a bow string, its length the power and its direction reversed the
// direction of the shot. Everything here is in the match view's screen points, wherever the camera stands.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "match/KSGameView.h"
#include "online/KSOnlineSession.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Format.h"
#include "player/KSPlayer.h"

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::TouchSet;

namespace {

// Where a readout goes: where the aim wants it, when that is wholly on the screen and clear of everything in
// keepClear; else the nearest place that is. That place lies against the screen's edges and against the sides of
// at most two of the things to keep clear of (the corner between the health strip and the screen's edge, or
// between the options button and the screen's top), so those are the places tried.
Rect clearPlace(Rect wanted, Rect screen, const std::vector<Rect>& keepClear) {
    const platform::Size size = wanted.size;
    auto onScreen = [&](Point o) {
        return Point(std::clamp(o.x, screen.minX(), screen.maxX() - size.width),
                     std::clamp(o.y, screen.minY(), screen.maxY() - size.height));
    };
    auto clear = [&](Point o) {
        return std::none_of(keepClear.begin(), keepClear.end(),
                            [&](const Rect& r) { return Rect(o, size).intersects(r); });
    };
    auto beside = [&](Point o, const Rect& r) {
        return std::array<Point, 4>{Point(r.minX() - size.width, o.y), Point(r.maxX(), o.y),
                                    Point(o.x, r.minY() - size.height), Point(o.x, r.maxY())};
    };
    std::vector<Point> tries{wanted.origin};
    for (const Rect& a : keepClear)
        for (Point p : beside(wanted.origin, a)) {
            tries.push_back(p);
            for (const Rect& b : keepClear)
                if (&b != &a)
                    for (Point q : beside(p, b)) tries.push_back(q);
        }
    // With nothing clear, the readout is at least on the screen.
    Point best = onScreen(wanted.origin);
    double bestDistance = std::numeric_limits<double>::infinity();
    for (Point t : tries) {
        t = onScreen(t);
        if (!clear(t)) continue;
        const double distance = std::hypot(double(t.x) - wanted.x(), double(t.y) - wanted.y());
        if (distance < bestDistance) {
            best = t;
            bestDistance = distance;
        }
    }
    return Rect(best, size);
}

}  // namespace

std::vector<Rect> KSGameView::readoutsKeepClear() const {
    // The strip and the button are drawn in the match view's own points, as the readouts are (the controls layer
    // lies at its origin).
    std::vector<Rect> keepClear;
    if (!healthView_->isHidden()) keepClear.push_back(healthView_->frame());
    if (!optionsButton_->isHidden()) keepClear.push_back(optionsButton_->frame());
    return keepClear;
}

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
    // Online, only this side's own figure, and only while the other side hears it.
    if (onlineGateRefuses(*shooter)) return;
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

    // The angle sits just below and to the right of the touch-down point, the power 25 points above the finger;
    // a readout that would leave the screen or cover the health strip or the options button (or, for the power,
    // the angle) goes the shortest way to where it does none of these.
    const Rect screen = bounds();
    std::vector<Rect> keepClear = readoutsKeepClear();
    auto place = [&](platform::Label& readout, Point centre) {
        const platform::Size size = readout.frame().size;
        const Rect wanted(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
        readout.setFrame(clearPlace(wanted, screen, keepClear));
        keepClear.push_back(readout.frame());
    };

    angleLabel_->setText(platform::format("%02.1f\u02da", aim.degrees));
    place(*angleLabel_, Point(startx_ + 10, starty_ + 10));
    angleLabel_->setHidden(false);

    powerLabel_->setText(platform::format("%d", static_cast<int>(aim.power)));
    place(*powerLabel_, Point(p.x, p.y - 25));
    powerLabel_->setHidden(false);

    // Each move hands the figure its own copy of the aim; the figure's pose follows a tenth of a second behind.
    shownAim_ = platform::UserInfo{aim.power, static_cast<float>(aim.direction + pi)};
    shooter->scheduleAim(shownAim_);
    if (isOnline())
        if (auto session = KSOnlineSession::current()) session->localAim(aim.power, static_cast<float>(aim.direction + pi));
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
