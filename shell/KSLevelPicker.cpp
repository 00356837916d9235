#include "shell/KSLevelPicker.h"

using platform::ImageView;
using platform::Point;
using platform::Rect;

namespace {

// The boards as the picture draws them: 168 x 40 on the menu's posts, from the top, 48 apart.
constexpr float kLevelX = 156, kLevelTop = 106, kLevelStep = 48, kLevelWidth = 168, kLevelHeight = 40;
constexpr KSComputerLevel kLevels[] = {KSComputerLevel::Classic, KSComputerLevel::Easy, KSComputerLevel::Hard,
                                       KSComputerLevel::Master};
// Back stands where the menu has its quit board, and it is as large.
const Rect kBackArea(8, 8, 78, 26);
// The heading where the menu shows its title, a little wider for its words.
const Rect kTitleFrame(120, 15, 240, 74);

}  // namespace

KSLevelPicker::KSLevelPicker(Rect frame) : View(frame) {}

std::shared_ptr<KSLevelPicker> KSLevelPicker::create(KSComputerLevel level) {
    auto picker = std::make_shared<KSLevelPicker>(Rect(0, 0, 480, 320));
    auto background = ImageView::create("home_screen/homescreenbg.jpg");
    background->setBackgroundColor(platform::Color::clear());
    picker->addSubview(background);
    picker->boards_ = ImageView::create("home_screen/levels.png");
    picker->addSubview(picker->boards_);
    // The clouds pass in front of the boards and behind the heading, as they do on the menu.
    const char* const clouds[] = {"home_screen/cloud01.png", "home_screen/cloud02.png", "home_screen/cloud03.png"};
    for (size_t i = 0; i < picker->clouds_.size(); ++i) {
        picker->clouds_[i] = ImageView::create(clouds[i]);
        picker->addSubview(picker->clouds_[i]);
    }
    picker->title_ = ImageView::create("home_screen/levels-title.png");
    picker->title_->setFrame(kTitleFrame);
    picker->addSubview(picker->title_);
    picker->back_ = ImageView::create("home_screen/back.png");
    picker->back_->setFrame(kBackArea);
    picker->addSubview(picker->back_);
    picker->focus_.focus(computerLevelName(level));
    return picker;
}

Rect KSLevelPicker::levelArea(KSComputerLevel level) {
    float y = kLevelTop;
    for (KSComputerLevel l : kLevels) {
        if (l == level) break;
        y += kLevelStep;
    }
    return Rect(kLevelX, y, kLevelWidth, kLevelHeight);
}

Rect KSLevelPicker::backArea() { return kBackArea; }

std::optional<KSComputerLevel> KSLevelPicker::levelAt(Point p) {
    for (KSComputerLevel level : kLevels) {
        if (platform::rectContainsPoint(levelArea(level), p)) return level;
    }
    return std::nullopt;
}

bool KSLevelPicker::isBackAt(Point p) { return platform::rectContainsPoint(kBackArea, p); }

std::vector<KSFocusItem> KSLevelPicker::focusItems() const {
    std::vector<KSFocusItem> items;
    auto add = [&](const std::string& name, Rect area) {
        items.push_back({name, Rect(convertPointToView(area.origin, nullptr), area.size),
                         convertPointToView(area.center(), nullptr)});
    };
    for (KSComputerLevel level : kLevels) add(computerLevelName(level), levelArea(level));
    add("back", kBackArea);
    return items;
}

Point KSLevelPicker::backPoint() const { return convertPointToView(kBackArea.center(), nullptr); }

void KSLevelPicker::placeClouds(const std::array<Rect, 3>& frames) {
    for (size_t i = 0; i < clouds_.size(); ++i) clouds_[i]->setFrame(frames[i]);
}
