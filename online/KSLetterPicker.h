#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/View.h"
#include "shell/KSMenuFocus.h"

// The controller's way to type: a board of key caps over the online page, with the room codes' letters (no
// look-alikes, so a code read off another screen is typed right), the ten digits, '.' and ':' for an address, a
// key that takes the last character back and OK. The D-pad or the stick walks the keys through the menus' focus,
// A presses the focused key as a tap on it would, and B or a tap beside the board closes it; a finger or the
// mouse presses the keys as well. It draws and lays out; the online page reads the taps on it.
class KSLetterPicker : public platform::View {
public:
    static std::shared_ptr<KSLetterPicker> create();
    explicit KSLetterPicker(platform::Rect frame);

    // What a key does: types its character, takes one back, or is done.
    struct Key {
        enum class Kind { Character, Erase, Done };
        Kind kind = Kind::Character;
        char character = 0;
        std::string name;     // as the focus and the state line name it: the character itself, "erase", "ok"
        platform::Rect area;  // in the picker's points
    };
    static const std::vector<Key>& keys();

    // The key under `p` (the picker's own points), if any.
    static std::optional<Key> keyAt(platform::Point p);

    // The keys as the focus sees them, in screen points.
    std::vector<KSFocusItem> focusItems() const;

    // The picker's frame on the page: the taps outside it close it.
    static platform::Rect pickerFrame();

    KSMenuFocus focus_;
};
