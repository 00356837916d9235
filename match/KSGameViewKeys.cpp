// What the keys need of the match. The keys act only through touches, so each answer is a point of the screen,
// and the match's own touch handling decides what that touch does, as for any finger.

#include <cmath>
#include <numbers>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "player/KSPlayer.h"

using platform::Point;

Point KSGameView::optionsButtonPoint() const {
    const platform::Rect b = optionsButton_->bounds();
    return optionsButton_->convertPointToView(b.center(), nullptr);
}

std::optional<Point> KSGameView::confirmPoint() const {
    // Only a banner or the end of the match waits for a touch; elsewhere a tap would start a drag.
    if (!paused_ && !gameOver_) return std::nullopt;
    return Point(240, 160);
}

namespace {

// A figure's aim as the keys hold it: its power is the drag's length half again, its angle the shot's direction
// on the screen, where y grows downwards.
platform::KeyAimStart aimOf(const KSPlayer& figure) {
    platform::KeyAimStart aim;
    aim.power = figure.power() / 1.5f;
    double degrees = std::fmod(-figure.angle() * 180.0 / std::numbers::pi, 360.0);
    if (degrees < 0) degrees += 360;
    aim.degrees = static_cast<float>(degrees);
    return aim;
}

}  // namespace

void KSGameView::noteLoosedAim(const KSPlayer& shooter) {
    const int id = shooter.playerId();
    if (id >= 0 && id < 2) loosed_[id] = aimOf(shooter);
}

std::optional<platform::KeyAimStart> KSGameView::keyAimStart() const {
    // The same gate a touch meets: keys aim only when a finger could.
    if (KSArrow::flyCount() != 0 || gameOver_ || opponentsMove_ || paused_ || options_) return std::nullopt;
    auto shooter = KSPlayer::currentPlayer();
    // Against the computer its figure is never the keys' to aim, not even before it starts its move.
    if (!shooter || (againstComp_ && shooter->playerId() != 0)) return std::nullopt;
    if (onlineGateRefuses(*shooter)) return std::nullopt;
    // The aim the figure holds now (a drag let go without a shot leaves it), else the one it loosed last, so
    // that a player on the keys corrects the last shot rather than starting again.
    platform::KeyAimStart aim;
    const int id = shooter->playerId();
    if (shooter->power() >= 1) {
        aim = aimOf(*shooter);
    } else if (id >= 0 && id < 2 && loosed_[id]) {
        aim = *loosed_[id];
    } else {
        // A figure that has not aimed yet starts at 45 degrees towards the other side of the field.
        aim.power = 100;
        aim.degrees = shooter->playerId() == 1 ? 135 : 45;
    }
    // The string is drawn away from the shot, so the drag starts above the middle of the screen on the side the
    // shot goes to, where the drawn string and its readouts stay on the screen.
    const bool right = std::cos(aim.degrees * std::numbers::pi / 180.0) >= 0;
    aim.start = Point(right ? 300.f : 180.f, 120.f);
    // A controller that is the other player's may not draw this figure's bow.
    aim.player = id;
    return aim;
}
