// Online: the match against a player on another machine. This side aims only its own figure; the other figure
// draws and looses as the online session hands over what its player did there. The turn banners say whose turn it
// is from this side ("Your turn", "Their turn") and go by themselves, and while the other side is silent a panel
// says so with the seconds left.

#include <cmath>
#include <numbers>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "online/KSMatchDigest.h"
#include "online/KSOnlineSession.h"
#include "platform/Format.h"
#include "platform/RunLoop.h"
#include "player/KSPlayer.h"

using platform::Color;
using platform::Rect;

namespace {

// A turn banner online stays this long unless a touch dismisses it sooner: the other player's turn cannot wait
// for this side's tap.
constexpr double kBannerSeconds = 1.5;

std::shared_ptr<KSPlayer> figureOf(int player) {
    for (const auto& figure : KSPlayer::players())
        if (figure->playerId() == player) return figure;
    return nullptr;
}

}  // namespace

void KSGameView::setOnline(int localPlayer) { localPlayer_ = localPlayer; }

bool KSGameView::onlineGateRefuses(const KSPlayer& shooter) const {
    if (!isOnline()) return false;
    if (shooter.playerId() != localPlayer_) return true;
    auto session = KSOnlineSession::current();
    return !session || !session->mayAim(shooter.playerId());
}

bool KSGameView::awaitsRemoteShot() const {
    if (!isOnline() || gameOver_ || KSArrow::flyCount() != 0) return false;
    auto shooter = KSPlayer::currentPlayer();
    return shooter && shooter->playerId() != localPlayer_;
}

void KSGameView::remoteAim(float power, float angle) {
    if (!awaitsRemoteShot()) return;
    auto shooter = KSPlayer::currentPlayer();
    shooter->scheduleAim(platform::UserInfo{power, angle});
    // The other player's readouts show where this side's own would be out of the way: under the health strip.
    double degrees = std::fmod(-static_cast<double>(angle) * 180.0 / std::numbers::pi, 360.0);
    if (degrees < 0) degrees += 360;
    angleLabel_->setText(platform::format("%02.1f\u02da", degrees));
    angleLabel_->setFrame(Rect(185, 40, 50, 20));
    angleLabel_->setHidden(false);
    powerLabel_->setText(platform::format("%d", static_cast<int>(power)));
    powerLabel_->setFrame(Rect(245, 40, 50, 20));
    powerLabel_->setHidden(false);
}

void KSGameView::remoteRelease(float power, float angle) {
    if (!awaitsRemoteShot()) return;
    auto shooter = KSPlayer::currentPlayer();
    angleLabel_->setHidden(true);
    powerLabel_->setHidden(true);
    // The shot does not wait behind this side's banner.
    if (paused_) dismissTurnPicture();
    shooter->takeShotNow(power, angle);
    fireArrow();
}

void KSGameView::remoteOptions(int player, const std::string& bow, const std::string& color) {
    auto figure = figureOf(player);
    if (!figure) return;
    figure->setBowType(bow);
    figure->setColor(color);
    figure->updateColor();
    figure->updateArms();
}

std::shared_ptr<KSPlayer> KSGameView::optionsFigure() {
    auto match = currentGame();
    if (match && match->isOnline()) return figureOf(match->localPlayer());
    return KSPlayer::currentPlayer();
}

void KSGameView::onlineShotAtRest() {
    auto session = KSOnlineSession::current();
    if (session && shots_ > 0) session->shotAtRest(shots_, matchDigest(*this));
}

void KSGameView::onlineTurnBanner(const KSPlayer& next) {
    // The other side may loose as soon as its turn comes, before this side's end of the last shot: a newer shot
    // in the air announces its own turn when it ends.
    if (KSArrow::flyCount() != 0 || platform::RunLoop::main().now() - lastLaunch_ < KSArrow::kSettlingDelay) return;
    auto image = platform::Image::named(next.playerId() == localPlayer_ ? "yourturn.png" : "theirturn.png");
    if (!image) return;
    if (options_) {
        waitingTurnPicture_ = image;
        return;
    }
    showTurnPicture(image);
    if (bannerTimer_) bannerTimer_->invalidate();
    bannerTimer_ = schedule(kBannerSeconds, [this](platform::Timer&) {
        if (paused_) dismissTurnPicture();
    });
}

void KSGameView::showWaiting(std::optional<double> secondsLeft) {
    if (!secondsLeft) {
        if (waitingView_) waitingView_->setHidden(true);
        return;
    }
    if (!waitingView_) {
        waitingView_ = View::create(Rect(0, 0, 480, 320));
        waitingView_->setBackgroundColor(Color{0, 0, 0, 0.55f});
        waitingLabel_ = platform::Label::create(Rect(40, 140, 400, 40));
        waitingLabel_->setFont("Marker Felt-Wide", 20);
        waitingLabel_->setTextColor(Color{1, 0.984f, 0.91f, 1});
        waitingLabel_->setOutlineColor(Color{0.18f, 0.125f, 0.094f, 1});
        waitingLabel_->setOutlineWidth(1);
        waitingLabel_->setTextAlignment(platform::TextAlignment::Center);
        waitingLabel_->setBackgroundColor(Color::clear());
        waitingView_->addSubview(waitingLabel_);
        addSubview(waitingView_);
    }
    waitingView_->setHidden(false);
    // Over everything the match shows, the overlay included.
    if (!subviews().empty() && subviews().back() != waitingView_) {
        auto keep = waitingView_;
        keep->removeFromSuperview();
        addSubview(keep);
    }
    waitingLabel_->setText(
        platform::format("Waiting for your opponent... %d", static_cast<int>(std::ceil(std::max(0.0, *secondsLeft)))));
}
