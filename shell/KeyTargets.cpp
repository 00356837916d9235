#include "shell/KeyTargets.h"

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "online/KSOnlinePage.h"
#include "platform/Log.h"
#include "shell/KSHomeScreen.h"
#include "shell/KSMenus.h"
#include "shell/KSSettings.h"
#include "sound/KSSoundManager.h"

namespace {

// The match on the screen, if one is: a match that went home is out of the window's tree.
std::shared_ptr<KSGameView> matchOnScreen() {
    auto match = KSGameView::currentGame();
    if (!match || !match->superview()) return nullptr;
    return match;
}

// The online page while its box takes typed text: not while the controls page lies over it, which the keys
// then belong to.
std::shared_ptr<KSOnlinePage> typingPage() {
    auto page = KSOnlinePage::shown();
    if (!page || !page->isTyping() || KSMenus::controlsPage()) return nullptr;
    return page;
}

}  // namespace

platform::KeyTargets kestrinKeyTargets() {
    platform::KeyTargets keys;
    keys.backTap = []() -> std::optional<platform::Point> {
        // The controls page lies over every screen, and Esc closes it first.
        if (auto close = KSMenus::controlsClosePoint()) return close;
        if (auto match = matchOnScreen()) {
            // Esc is the options button only where the button opens or closes the overlay, or leaves a match
            // that has ended. A turn banner waits for Space, Enter or a touch, and a tap on the button would only
            // take it away; during a flight or the computer's move the button answers nothing.
            if (!match->isGameOver() &&
                (match->isPaused() || KSArrow::flyCount() != 0 || match->isOpponentsMove()))
                return std::nullopt;
            return match->optionsButtonPoint();
        }
        // On the home screen Esc leaves the level picker and the online page (closing its letter picker first)
        // and closes the about screen; on the menu itself it puts the focus on the quit board (focusBack).
        if (auto home = KSHomeScreen::sharedInstance(); home && home->superview()) {
            if (auto page = home->onlinePage()) return page->backPoint();
            if (auto back = home->pickerBackPoint()) return back;
            return home->aboutClosePoint();
        }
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
    keys.moveFocus = KSMenus::moveFocus;
    keys.focusTap = KSMenus::focusTap;
    keys.focusBack = KSMenus::focusBack;
    keys.pointerUsed = KSMenus::pointerUsed;
    keys.menuShown = KSMenus::menuShown;
    keys.toggleControls = KSMenus::toggleControls;
    // The online page's box takes typed text while it has the focus; its keys are Backspace, Enter and Esc.
    keys.typing = [] { return typingPage() != nullptr; };
    keys.typeText = [](const std::string& utf8) {
        auto page = typingPage();
        return page && page->type(utf8);
    };
    keys.editText = [](platform::TextEdit edit) {
        auto page = typingPage();
        if (!page) return false;
        switch (edit) {
            case platform::TextEdit::Erase: return page->edit(KSOnlinePage::Edit::Erase);
            case platform::TextEdit::Enter: return page->edit(KSOnlinePage::Edit::Enter);
            case platform::TextEdit::Leave: return page->edit(KSOnlinePage::Edit::Leave);
        }
        return false;
    };
    return keys;
}

void toggleGameSound() {
    KSSoundManager::toggleSound();
    KSSettings::current().soundOn = KSSoundManager::isSoundOn();
    KSSettings::save();
    platform::log(KSSoundManager::isSoundOn() ? "sound unmuted" : "sound muted");
}
