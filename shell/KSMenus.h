#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/Keys.h"

class KSControlsPage;

// The menus as the keys and the controllers see them: which menu is on the screen (the home screen's boards,
// the about screen, the options overlay, the controls page over any of them), its focus, and the highlight
// that marks it. Activating an item is a tap on it, so every menu keeps one set of rules, its touch handling.
class KSMenus {
public:
    // The keys' and controllers' hooks (platform::KeyTargets).
    static bool moveFocus(platform::FocusMove move, bool fine);
    static std::optional<platform::Point> focusTap();
    static bool focusBack();
    static void pointerUsed();
    static bool menuShown();
    static bool toggleControls();

    // The focused item's name while the highlight shows, for the state line.
    static std::optional<std::string> focusedName();

    // A menu came, went or changed: the highlight goes to where the focus now is, or away.
    static void refresh();

    // The controls page, over whatever the screen shows: it takes every touch while it is up, so a match below
    // gets none. Opening it twice keeps the one.
    static bool openControls();
    static void closeControls();
    static std::shared_ptr<KSControlsPage> controlsPage();
    // Where Esc taps while the controls page shows: its close button.
    static std::optional<platform::Point> controlsClosePoint();
};
