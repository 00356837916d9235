#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/KSComputerLevel.h"
#include "platform/ImageView.h"
#include "platform/View.h"
#include "shell/KSMenuFocus.h"

// The screen that asks how well the computer should play, between the menu's Vs Computer board and the match:
// the menu's meadow and frame with four level boards (Classic, Easy, Hard, Master) and a Back board where the
// menu has its quit board. It lies in the home screen beneath the menu, so that the menu fades into it. It
// draws and lays out; the home screen reads the touches on it, as it does the menu's.
class KSLevelPicker : public platform::View {
public:
    // Focused on `level`, the player's last choice.
    static std::shared_ptr<KSLevelPicker> create(KSComputerLevel level);
    explicit KSLevelPicker(platform::Rect frame);

    // The level whose board holds `p` (the picker's own points), if any.
    static std::optional<KSComputerLevel> levelAt(platform::Point p);
    static bool isBackAt(platform::Point p);
    // The areas that answer, in the picker's points.
    static platform::Rect levelArea(KSComputerLevel level);
    static platform::Rect backArea();

    // The boards as the keys' focus sees them: "classic", "easy", "hard", "master" and "back", in screen points.
    std::vector<KSFocusItem> focusItems() const;
    // Where Esc and a controller's B tap: the Back board's middle, in screen points.
    platform::Point backPoint() const;

    // The clouds drift on here as they do over the menu: the home screen hands over where its own are.
    void placeClouds(const std::array<platform::Rect, 3>& frames);

    KSMenuFocus focus_;
    std::shared_ptr<platform::ImageView> boards_, title_, back_;
    std::array<std::shared_ptr<platform::ImageView>, 3> clouds_;
};
