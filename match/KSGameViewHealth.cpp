// Health bars and the end of the match.

#include <cmath>
#include <cstdlib>

#include "match/KSGameView.h"
#include "platform/Log.h"
#include "platform/Pads.h"
#include "player/KSPlayer.h"

using platform::ImageView;
using platform::Rect;
using platform::View;

namespace {

// The prompt names the button of the device the player used last: a tap for the mouse or a finger, Enter for the
// keys, and for a controller the button that looses (SDL's A) as its maker marks it.
const char* continuePrompt() {
    switch (platform::lastInputDevice()) {
        case platform::InputDevice::Keys: return "continue-keys.png";
        case platform::InputDevice::Pad:
            switch (platform::padLayoutInUse().value_or(platform::PadLayout::Xbox)) {
                case platform::PadLayout::PlayStation: return "continue-playstation.png";
                case platform::PadLayout::Nintendo: return "continue-nintendo.png";
                case platform::PadLayout::Xbox: return "continue-xbox.png";
            }
            return "continue-xbox.png";
        case platform::InputDevice::Pointer: break;
    }
    return "taptocontinue.png";
}

}  // namespace

void KSGameView::showHealth() { healthView_->setHidden(false); }

void KSGameView::setHealth(float health, int player) {
    const bool red = player == 0;
    auto& bar = red ? redHealthBar_ : blueHealthBar_;
    auto& leftCap = red ? redHealthLeftCap_ : blueHealthLeftCap_;
    auto& rightCap = red ? redHealthRightCap_ : blueHealthRightCap_;

    // The right cap belongs to a full bar only; the left one goes with the last of the fill.
    rightCap->setHidden(health < 100);
    leftCap->setHidden(health <= 0);

    View::beginAnimations("health");
    const Rect f = bar->frame();
    const float points = health * 182.0f;
    const float width = static_cast<float>(std::fmax(0.0, points / 100.0));
    bar->setFrame(Rect(f.x(), f.y(), width, f.height()));
    View::commitAnimations();

    if (health <= 0) gameOver(!red);
}

void KSGameView::gameOver(bool won) {
    gameOver_ = true;

    std::shared_ptr<KSPlayer> first;
    for (const auto& figure : KSPlayer::players())
        if (figure->playerId() == 0) first = figure;
    if (!first) {
        // Every match builds player 1, so this is a broken match rather than a result to show.
        platform::log("player 1 not found.");
        std::exit(1);
    }

    panToFigure(*first, "game over");

    // The pictures belong to the world, centred on player 1, where the camera has just gone.
    const Rect f = first->frame();
    const double cx = static_cast<double>(f.x()) + static_cast<double>(f.width()) * 0.5;
    // Against the computer the result is the person's, player 1's; two people at one screen are told who won.
    const bool twoPeople = !againstComp_ && !targetAdded_;
    const char* picture = twoPeople ? (won ? "player1-wins.png" : "player2-wins.png")
                                    : (won ? "you-win.png" : "you-lose.png");
    auto result = ImageView::create(picture);
    auto prompt = ImageView::create(continuePrompt());
    const platform::Size rs = result->frame().size;
    const platform::Size ps = prompt->frame().size;
    result->setFrame(Rect(static_cast<float>(cx - rs.width * 0.5), 50, rs.width, rs.height));
    prompt->setFrame(Rect(static_cast<float>(cx - ps.width * 0.5), 250, ps.width, ps.height));
    gameView_->addSubview(prompt);
    gameView_->addSubview(result);
}
