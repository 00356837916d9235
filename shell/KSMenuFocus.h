#pragma once

#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Keys.h"

// One thing a menu's focus can rest on: a board, a button, a box, the slider.
struct KSFocusItem {
    std::string name;          // as the state line names it
    platform::Rect frame;      // in screen points: what the highlight rings
    platform::Point tapPoint;  // in screen points: where activating it taps, as a finger would
};

// The focus of one menu: which of its items has it, and where the arrows and Tab take it. The menu hands its
// items over as they stand whenever it is asked; the focus keeps to the item of the same name.
class KSMenuFocus {
public:
    // `defaultItem` has the focus until something else is focused, and whenever the focused item is gone.
    explicit KSMenuFocus(std::string defaultItem = {});

    void setItems(std::vector<KSFocusItem> items);
    const std::vector<KSFocusItem>& items() const { return items_; }
    // The focused item, or null when the menu has none.
    const KSFocusItem* focused() const;
    // Puts the focus on the item of that name (kept until the items come, if they are not there yet).
    void focus(const std::string& name);

    // The arrows take the focus to the nearest item that way, round to the far side when there is none;
    // Next and Previous go through the items in reading order, and round. False when nothing moved.
    bool move(platform::FocusMove move);

    // The items in reading order: row by row from the top, each row from the left.
    static std::vector<const KSFocusItem*> readingOrder(const std::vector<KSFocusItem>& items);

    // Whether the highlight shows: the keys or a controller were used last, not the mouse or a finger. One
    // flag for every menu, so that a screen that comes after the keys were used shows its focus at once.
    static bool isShown();
    static void setShown(bool shown);

private:
    std::string default_;
    std::string focused_;
    std::vector<KSFocusItem> items_;
};
