#include "shell/KeyTargets.h"

#include "match/KSGameView.h"
#include "shell/KSHomeScreen.h"

namespace {

// The match on the screen, if one is: a match that went home is out of the window's tree.
std::shared_ptr<KSGameView> matchOnScreen() {
    auto match = KSGameView::currentGame();
    if (!match || !match->superview()) return nullptr;
    return match;
}

}  // namespace

platform::KeyTargets kestrinKeyTargets() {
    platform::KeyTargets keys;
    keys.backTap = []() -> std::optional<platform::Point> {
        if (auto match = matchOnScreen()) return match->optionsButtonPoint();
        // On the home screen Esc closes the about screen, and is nothing on the menu itself.
        if (auto home = KSHomeScreen::sharedInstance(); home && home->superview()) return home->aboutClosePoint();
        return std::nullopt;
    };
    keys.confirmTap = []() -> std::optional<platform::Point> {
        if (auto match = matchOnScreen()) return match->confirmPoint();
        return std::nullopt;
    };
    keys.aimStart = []() -> std::optional<platform::KeyAimStart> {
        if (auto match = matchOnScreen()) return match->keyAimStart();
        return std::nullopt;
    };
    return keys;
}
