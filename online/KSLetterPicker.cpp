#include "online/KSLetterPicker.h"

#include <cctype>

#include "net/RoomCode.h"

using platform::Color;
using platform::ImageView;
using platform::Label;
using platform::Point;
using platform::Rect;

namespace {

// The board as online/picker.png draws it, over the lower half of the page and clear of the text box, so that
// what is typed shows above it.
const Rect kPickerFrame(70, 144, 340, 132);
// The caps, from the board's top left: 30 x 26, 32 apart along a row and 28 from one row to the next.
constexpr float kCapsLeft = 10, kCapsTop = 10, kCapWidth = 30, kCapHeight = 26, kCapStepX = 32, kCapStepY = 28;
constexpr int kColumns = 10;

const char* const kFont = "Marker Felt-Wide";
constexpr Color kInk{0.18f, 0.125f, 0.094f, 1};

std::vector<KSLetterPicker::Key> layOut() {
    using Kind = KSLetterPicker::Key::Kind;
    // Digits first, as a keyboard has them; then the room codes' letters in their order, then what an address
    // needs besides digits. The digits 0 and 1 are no part of a room code, but they are of an address.
    std::string characters = "1234567890";
    for (char c : net::kRoomAlphabet)
        if (std::isalpha(static_cast<unsigned char>(c))) characters += c;
    characters += ".:";
    std::vector<KSLetterPicker::Key> keys;
    int slot = 0;
    auto add = [&](Kind kind, char c, const std::string& name, int span) {
        const int row = slot / kColumns, column = slot % kColumns;
        const Rect area(kCapsLeft + column * kCapStepX, kCapsTop + row * kCapStepY,
                        kCapWidth + (span - 1) * kCapStepX, kCapHeight);
        keys.push_back({kind, c, name, area});
        slot += span;
    };
    for (char c : characters) add(Kind::Character, c, std::string(1, c), 1);
    // The last row ends with the wide keys, Erase two caps wide and OK the rest of the row.
    add(Kind::Erase, 0, "erase", 2);
    add(Kind::Done, 0, "ok", kColumns - slot % kColumns);
    return keys;
}

}  // namespace

KSLetterPicker::KSLetterPicker(Rect frame) : View(frame), focus_("A") {}

const std::vector<KSLetterPicker::Key>& KSLetterPicker::keys() {
    static const std::vector<Key> laidOut = layOut();
    return laidOut;
}

Rect KSLetterPicker::pickerFrame() { return kPickerFrame; }

std::shared_ptr<KSLetterPicker> KSLetterPicker::create() {
    auto picker = std::make_shared<KSLetterPicker>(kPickerFrame);
    auto board = ImageView::create("online/picker.png");
    board->setFrame(Rect(0, 0, kPickerFrame.width(), kPickerFrame.height()));
    picker->addSubview(board);
    for (const Key& key : keys()) {
        const char* cap = key.kind == Key::Kind::Erase  ? "online/key_backspace.png"
                          : key.kind == Key::Kind::Done ? "online/key_ok.png"
                                                        : "online/key.png";
        auto view = ImageView::create(cap);
        view->setFrame(key.area);
        picker->addSubview(view);
        if (key.kind == Key::Kind::Erase) continue;
        // The letter sits on the cap's top face, which is the cap less its lip.
        auto label = Label::create(Rect(key.area.x(), key.area.y(), key.area.width(), key.area.height() - 3));
        label->setFont(kFont, key.kind == Key::Kind::Done ? 14 : 15);
        label->setText(key.kind == Key::Kind::Done ? "OK" : key.name);
        label->setTextColor(kInk);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setBackgroundColor(Color::clear());
        picker->addSubview(label);
    }
    return picker;
}

std::optional<KSLetterPicker::Key> KSLetterPicker::keyAt(Point p) {
    for (const Key& key : keys()) {
        if (platform::rectContainsPoint(key.area, p)) return key;
    }
    return std::nullopt;
}

std::vector<KSFocusItem> KSLetterPicker::focusItems() const {
    std::vector<KSFocusItem> items;
    for (const Key& key : keys()) {
        items.push_back({key.name, Rect(convertPointToView(key.area.origin, nullptr), key.area.size),
                         convertPointToView(key.area.center(), nullptr)});
    }
    return items;
}
