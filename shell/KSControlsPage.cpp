#include "shell/KSControlsPage.h"

using platform::Color;
using platform::ImageView;
using platform::Label;
using platform::PadLayout;
using platform::Point;
using platform::Rect;
using platform::TextAlignment;

namespace {

// The lettering of the game's readouts, in the colours of the about screen's parchment.
const char* const kFont = "Marker Felt-Wide";
constexpr Color kInk{0.18f, 0.125f, 0.094f, 1};
constexpr Color kWords{0.29f, 0.173f, 0.071f, 1};
constexpr Color kHeading{0.63f, 0.3f, 0.08f, 1};
constexpr Color kQuiet{0.5f, 0.34f, 0.18f, 1};
constexpr Color kTitle{0.965f, 0.66f, 0.23f, 1};
constexpr Color kOnDark{1, 0.984f, 0.91f, 1};

// Where the close button sits: where the about screen has its own, so the same tap closes either.
const Rect kCloseFrame(433, 5, 37, 37);

// The words of a row: big enough to read at a glance from a sofa, and they still fit their cards.
constexpr float kWordSize = 11;
constexpr float kHeadingSize = 13;
constexpr float kKeySize = 10;
constexpr float kSignSize = 24;
// Pictures in the rows are 17 or 18 points tall; a row is this far below the one above.
constexpr float kKeyRow = 19;
constexpr float kPadRow = 22;

// The cards of the board picture.
constexpr float kKeysLeft = 26, kKeysRight = 232;
constexpr float kPadLeft = 251, kPadRight = 458;

// What a maker calls the controls that the rows name.
struct PadNames {
    const char* name;
    const char* pad;
    const char* loose;   // the button that looses and picks: SDL's A, wherever the maker puts it
    const char* letGo;   // SDL's B
    const char* bumpers[2];
    const char* triggers[2];
    const char* start;
    const char* back;
    bool signs;  // whether Start and Back are marked with signs rather than names
};

const PadNames& namesOf(PadLayout layout) {
    static const PadNames xbox{"Xbox", "controls/pad_xbox.png", "controls/xbox_a.png", "controls/xbox_b.png",
                               {"LB", "RB"}, {"LT", "RT"}, "Menu", "View", false};
    static const PadNames playstation{"PlayStation",
                                      "controls/pad_playstation.png",
                                      "controls/playstation_cross.png",
                                      "controls/playstation_circle.png",
                                      {"L1", "R1"},
                                      {"L2", "R2"},
                                      "Options",
                                      "Share",
                                      false};
    // SDL names a Nintendo pad's buttons by their letters, so its A is the one on the right.
    static const PadNames nintendo{"Nintendo", "controls/pad_nintendo.png", "controls/nintendo_a.png",
                                   "controls/nintendo_b.png", {"L", "R"}, {"ZL", "ZR"}, "+", "\u2212", true};
    switch (layout) {
        case PadLayout::PlayStation: return playstation;
        case PadLayout::Nintendo: return nintendo;
        case PadLayout::Xbox: break;
    }
    return xbox;
}

}  // namespace

KSControlsPage::KSControlsPage(Rect frame) : View(frame) {
    auto board = picture("controls/board.png", {0, 0});
    board->setFrame(Rect(0, 0, 480, 320));

    auto title = label(Rect(24, 16, 122, 46), "Controls", 26, kTitle);
    title->setOutlineColor(kInk);
    title->setOutlineWidth(1.6f);

    buildMouse();
    buildKeys();
    buildController();

    close_ = picture("controls/close.png", kCloseFrame.origin);
    close_->setFrame(kCloseFrame);
}

std::shared_ptr<KSControlsPage> KSControlsPage::create() {
    auto page = std::make_shared<KSControlsPage>(Rect(0, 0, 480, 320));
    page->refreshLayout();
    return page;
}

std::shared_ptr<ImageView> KSControlsPage::picture(const std::string& path, Point at) {
    auto view = ImageView::create(path);
    const Rect f = view->frame();
    view->setFrame(Rect(at.x, at.y, f.width(), f.height()));
    // The page takes every touch itself: a tap on a picture is a tap on the page.
    view->setUserInteractionEnabled(false);
    addSubview(view);
    return view;
}

std::shared_ptr<Label> KSControlsPage::label(const Rect& frame, const std::string& text, float size, Color colour,
                                             TextAlignment alignment) {
    auto view = Label::create(frame);
    view->setFont(kFont, size);
    view->setText(text);
    view->setTextColor(colour);
    view->setTextAlignment(alignment);
    view->setBackgroundColor(Color::clear());
    view->setUserInteractionEnabled(false);
    addSubview(view);
    return view;
}

float KSControlsPage::key(const std::string& name, Point at) {
    const char* cap = "controls/key.png";
    if (name == "Space") {
        cap = "controls/key_space.png";
    } else if (name.size() >= 4) {
        cap = "controls/key_wider.png";
    } else if (name.size() >= 2) {
        cap = "controls/key_wide.png";
    }
    auto view = picture(cap, at);
    const Rect f = view->frame();
    // The name sits on the cap's top face, above its lip.
    label(Rect(f.x(), f.y(), f.width(), f.height() - 2.5f), name, kKeySize, kInk, TextAlignment::Center);
    return f.maxX();
}

float KSControlsPage::plus(float x, float y) {
    // The words' own plus sign is small beside the key caps.
    label(Rect(x, y, 12, 17), "+", kHeadingSize, kWords, TextAlignment::Center);
    return x + 12;
}

void KSControlsPage::words(float x, float y, float right, const std::string& text) {
    label(Rect(x, y, right - x, 17), text, kWordSize, kWords);
}

void KSControlsPage::buildMouse() {
    picture("controls/mouse.png", {158, 17});
    label(Rect(244, 18, 178, 16), "Mouse or touch", kHeadingSize, kHeading);
    label(Rect(244, 33, 178, 14), "Drag away from the shot,", kWordSize, kWords);
    label(Rect(244, 46, 178, 14), "let go to loose.", kWordSize, kWords);
}

void KSControlsPage::buildKeys() {
    label(Rect(kKeysLeft, 73, 200, 17), "Keyboard", kHeadingSize, kHeading);

    // The arrows, and W/A/S/D where they sit on a US keyboard, in the same shape.
    picture("controls/arrow_keys.png", {kKeysLeft, 91});
    words(86, 91, kKeysRight, "Up, Down: power 10");
    words(86, 110, kKeysRight, "Left, Right: turn 2\u00b0");

    float y = 130;
    float x = kKeysLeft;
    for (const char* letter : {"W", "A", "S", "D"}) x = key(letter, {x, y}) + 2;
    words(x + 4, y, kKeysRight, "aim as the arrows do");

    y += kKeyRow;
    x = plus(key("Shift", {kKeysLeft, y}), y);
    words(x, y, kKeysRight, "aim: finer steps");
    y += kKeyRow;
    x = key("Space", {kKeysLeft, y}) + 2;
    words(key("Enter", {x, y}) + 6, y, kKeysRight, "loose the arrow");
    y += kKeyRow;
    words(key("Esc", {kKeysLeft, y}) + 6, y, kKeysRight, "let go, or options");
    y += kKeyRow;
    words(key("Tab", {kKeysLeft, y}) + 6, y, kKeysRight, "or arrows: menu focus");
    y += kKeyRow;
    words(key("Enter", {kKeysLeft, y}) + 6, y, kKeysRight, "pick in a menu");

    // The single keys two to a row.
    constexpr float kMiddle = 130;
    y += kKeyRow;
    words(key("M", {kKeysLeft, y}) + 6, y, kMiddle, "sound");
    words(key("F11", {kMiddle, y}) + 6, y, kKeysRight, "full screen");
    y += kKeyRow;
    words(key("F12", {kKeysLeft, y}) + 6, y, kMiddle, "screenshot");
    words(key("Q", {plus(key("Ctrl", {kMiddle, y}), y), y}) + 6, y, kKeysRight, "quit");
    y += kKeyRow;
    words(key("F1", {kKeysLeft, y}) + 6, y, kKeysRight, "this page");
}

void KSControlsPage::buildController() {
    label(Rect(kPadLeft, 73, 100, 17), "Controller", kHeadingSize, kHeading);
    padName_ = label(Rect(kPadLeft, 90, 100, 16), "", kWordSize, kQuiet);
    pad_ = picture("controls/pad_xbox.png", {350, 74});

    float y = 144;
    picture("controls/stick.png", {kPadLeft, y - 0.5f});
    words(kPadLeft + 24, y, kPadRight, "aim: pull away from the shot");
    y += kPadRow;
    picture("controls/dpad.png", {kPadLeft, y - 0.5f});
    words(kPadLeft + 24, y, kPadRight, "step the angle and power");

    // The shoulder buttons and the triggers, named on their pictures.
    y += kPadRow;
    for (int side = 0; side < 2; ++side) {
        const float x = kPadLeft + side * 27.0f;
        picture("controls/shoulder.png", {x, y + 1.5f});
        bumpers_[side] = label(Rect(x, y + 1.5f, 24, 14), "", kKeySize, kInk, TextAlignment::Center);
    }
    words(kPadLeft + 57, y, kPadRight, "fine angle");
    y += kPadRow;
    for (int side = 0; side < 2; ++side) {
        const float x = kPadLeft + side * 27.0f;
        picture("controls/trigger.png", {x, y});
        triggers_[side] = label(Rect(x, y + 1.5f, 24, 15), "", kKeySize, kInk, TextAlignment::Center);
    }
    words(kPadLeft + 57, y, kPadRight, "fine power");

    constexpr float kMiddle = 356;
    y += kPadRow;
    loose_ = picture("controls/xbox_a.png", {kPadLeft, y - 0.5f});
    words(kPadLeft + 23, y, kMiddle, "loose, pick");
    letGo_ = picture("controls/xbox_b.png", {kMiddle, y - 0.5f});
    words(kMiddle + 23, y, kPadRight, "let go, back");

    y += kPadRow;
    picture("controls/pill.png", {kPadLeft, y + 1});
    start_ = label(Rect(kPadLeft, y + 1, 44, 15), "", kKeySize, kOnDark, TextAlignment::Center);
    words(kPadLeft + 49, y, kMiddle, "options");
    picture("controls/pill.png", {kMiddle, y + 1});
    back_ = label(Rect(kMiddle, y + 1, 44, 15), "", kKeySize, kOnDark, TextAlignment::Center);
    words(kMiddle + 49, y, kPadRight, "this page");

    y += kPadRow;
    picture("controls/dpad.png", {kPadLeft, y - 0.5f});
    picture("controls/stick.png", {kPadLeft + 20, y - 0.5f});
    words(kPadLeft + 44, y, kPadRight, "move the menu focus");
}

void KSControlsPage::refreshLayout() { refreshLayout(platform::padLayoutInUse()); }

void KSControlsPage::refreshLayout(std::optional<PadLayout> layout) {
    layout_ = layout.value_or(PadLayout::Xbox);
    const PadNames& names = namesOf(layout_);
    padName_->setText(names.name);
    pad_->setImage(names.pad);
    loose_->setImage(names.loose);
    letGo_->setImage(names.letGo);
    for (int side = 0; side < 2; ++side) {
        bumpers_[side]->setText(names.bumpers[side]);
        triggers_[side]->setText(names.triggers[side]);
    }
    // Signs (a Nintendo pad's + and −) are set larger than names, to look as large.
    const float middleSize = names.signs ? kSignSize : kKeySize;
    start_->setText(names.start);
    start_->setFont(kFont, middleSize);
    back_->setText(names.back);
    back_->setFont(kFont, middleSize);
}

Rect KSControlsPage::closeFrame() const {
    const Point origin = convertPointToView(kCloseFrame.origin, nullptr);
    return Rect(origin.x, origin.y, kCloseFrame.width(), kCloseFrame.height());
}

Point KSControlsPage::closePoint() const { return convertPointToView(kCloseFrame.center(), nullptr); }

void KSControlsPage::touchesEnded(const platform::TouchSet& touches) {
    if (touches.empty()) return;
    if (!platform::rectContainsPoint(kCloseFrame, touches.anyObject().locationInView(this))) return;
    // The superview owns the page: keep it alive until this call is over.
    auto self = shared_from_this();
    removeFromSuperview();
}
