// The camera: the world view moves behind the fixed screen, following the newest arrow tick by tick and
// panning to a figure at the end of a shot.

#include <cmath>

#include "match/KSGameView.h"
#include "player/KSPlayer.h"

using platform::Rect;
using platform::View;

void KSGameView::followArrowAtLocation(platform::Point p) {
    if (gameOver_) return;

    // The next shooter gets its arrow back on the bow once the flying one has cleared it by an arrow's length.
    if (auto next = KSPlayer::currentPlayer()) {
        const platform::Point o = next->bowOrigin();
        const float dx = o.x - 25 - p.x;
        const float dy = o.y - p.y;
        const float squares = dx * dx + dy * dy;
        if (std::sqrt(static_cast<double>(squares)) >= 61) next->setArrowVisible(true);
    }

    // Half a screen below the top of the sky is as high as the camera goes.
    const float y = static_cast<float>(std::fmax(-1010.0, p.y));
    gameView_->setFrame(Rect(240 - p.x, 160 - y, 5000, 800));
}

void KSGameView::panToFigure(const KSPlayer& figure, const std::string& animationName) {
    const Rect f = figure.frame();
    const double cx = static_cast<double>(f.x()) + static_cast<double>(f.width()) * 0.5;
    const Rect world = gameView_->frame();
    View::beginAnimations(animationName);
    View::setAnimationDuration(1.0);
    gameView_->setFrame(Rect(static_cast<float>(-(cx - 240)), 0, world.width(), world.height()));
    View::commitAnimations();
}
