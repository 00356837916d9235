#include "shell/KSMenus.h"

#include <vector>

#include "match/KSGameView.h"
#include "online/KSLetterPicker.h"
#include "online/KSOnlinePage.h"
#include "overlay/KSOptionsScreen.h"
#include "shell/KSControlsPage.h"
#include "shell/KSFocusHighlight.h"
#include "shell/KSHomeScreen.h"
#include "shell/KSLevelPicker.h"
#include "shell/KSMenuFocus.h"
#include "shell/KestrinAppDelegate.h"

using platform::FocusMove;
using platform::Point;
using platform::TouchSet;
using platform::View;

namespace {

// The layer the controls page lies in, over the whole window. It takes every touch and hands it to the page, so
// that nothing below answers, and it sees the page go when the page's close button takes it away.
class KSControlsLayer : public View {
public:
    explicit KSControlsLayer(std::shared_ptr<KSControlsPage> page)
        : View(platform::Rect(0, 0, 480, 320)), page_(std::move(page)) {}

    View* hitTest(Point) override { return this; }
    void touchesBegan(const TouchSet& touches) override {
        if (forwarding_ || touches.empty()) return;
        View* hit = page_->hitTest(touches.anyObject().locationInView(page_.get()));
        target_ = hit ? hit->weak_from_this() : std::weak_ptr<View>(page_);
        forward(&View::touchesBegan, touches);
    }
    void touchesMoved(const TouchSet& touches) override { forward(&View::touchesMoved, touches); }
    void touchesEnded(const TouchSet& touches) override { forward(&View::touchesEnded, touches); }
    void touchesCancelled(const TouchSet& touches) override { forward(&View::touchesCancelled, touches); }

    std::shared_ptr<KSControlsPage> page_;
    KSMenuFocus focus_{"close"};

private:
    void forward(void (View::*handler)(const TouchSet&), const TouchSet& touches) {
        // What the page passes up to its superview comes back here: it goes no further.
        if (forwarding_) return;
        auto keep = shared_from_this();
        if (auto target = target_.lock()) {
            forwarding_ = true;
            (target.get()->*handler)(touches);
            forwarding_ = false;
        }
        if (page_->superview() != this) KSMenus::closeControls();
    }

    std::weak_ptr<View> target_;
    bool forwarding_ = false;
};

// The window owns the layer while it shows.
std::weak_ptr<KSControlsLayer> controlsLayer;

std::shared_ptr<KSControlsLayer> shownControls() {
    auto layer = controlsLayer.lock();
    if (!layer || !layer->superview() || layer->page_->superview() != layer.get()) return nullptr;
    return layer;
}

// The menu on the screen now, with its items as they stand.
struct Menu {
    KSMenuFocus* focus = nullptr;
    View* parent = nullptr;               // where its highlight lies
    KSOptionsScreen* overlay = nullptr;   // the overlay, whose slider the arrows move
};

std::optional<Menu> menuOnScreen() {
    if (auto layer = shownControls()) {
        layer->focus_.setItems({{"close", layer->page_->closeFrame(), layer->page_->closePoint()}});
        return Menu{&layer->focus_, layer.get(), nullptr};
    }
    auto root = KestrinAppDelegate::shared().rootView();
    if (!root) return std::nullopt;
    for (const auto& view : root->subviews()) {
        auto match = std::dynamic_pointer_cast<KSGameView>(view);
        if (!match) continue;
        // The overlay takes the match's touches from the moment it starts to open until it has gone, and
        // so it takes the keys.
        if (!match->isOptions() || !match->optionsScreen_) return std::nullopt;
        KSOptionsScreen& overlay = *match->optionsScreen_;
        overlay.focus_.setItems(overlay.focusItems());
        return Menu{&overlay.focus_, &overlay, &overlay};
    }
    auto home = KSHomeScreen::sharedInstance();
    if (!home || home->superview() != root.get()) return std::nullopt;
    if (auto page = home->onlinePage()) {
        // The letter picker lies over the page and takes the keys while it is open.
        if (auto letters = page->picker()) {
            letters->focus_.setItems(letters->focusItems());
            return Menu{&letters->focus_, letters.get(), nullptr};
        }
        page->focus_.setItems(page->focusItems());
        return Menu{&page->focus_, page.get(), nullptr};
    }
    if (auto picker = home->levelPicker()) {
        picker->focus_.setItems(picker->focusItems());
        return Menu{&picker->focus_, picker.get(), nullptr};
    }
    KSMenuFocus& focus = home->isAboutShown() ? home->aboutFocus_ : home->menuFocus_;
    focus.setItems(home->isAboutShown() ? home->aboutItems() : home->menuItems());
    return Menu{&focus, home->rootView_.get(), nullptr};
}

}  // namespace

void KSMenus::refresh() {
    // The online page's box shows whether it types, which follows the focus.
    if (auto page = KSOnlinePage::shown()) page->showBox();
    const auto menu = menuOnScreen();
    const KSFocusItem* item = menu ? menu->focus->focused() : nullptr;
    if (!KSMenuFocus::isShown() || !item) {
        KSFocusHighlight::hide();
        return;
    }
    KSFocusHighlight::show(*menu->parent, item->frame);
}

bool KSMenus::moveFocus(FocusMove move, bool fine) {
    // Any key or button counts as the keys or a controller in use, also where no menu takes it (a key that
    // aims): the next menu to come shows its focus at once.
    const bool wasShown = KSMenuFocus::isShown();
    KSMenuFocus::setShown(true);
    const auto menu = menuOnScreen();
    if (!menu) return false;
    // A focus that was not shown is only shown, where it was.
    if (wasShown) {
        const KSFocusItem* item = menu->focus->focused();
        if (menu->overlay && item && item->name == "volume" && (move == FocusMove::Left || move == FocusMove::Right)) {
            const double step = fine ? 0.01 : 0.1;
            menu->overlay->stepVolume(move == FocusMove::Left ? -step : step);
        } else {
            menu->focus->move(move);
        }
    }
    refresh();
    return true;
}

std::optional<Point> KSMenus::focusTap() {
    const bool wasShown = KSMenuFocus::isShown();
    KSMenuFocus::setShown(true);
    const auto menu = menuOnScreen();
    if (!menu) return std::nullopt;
    if (!wasShown) {
        // Enter on a menu whose focus is hidden shows what it would pick, and picks nothing yet.
        refresh();
        return std::nullopt;
    }
    const KSFocusItem* item = menu->focus->focused();
    if (!item) return std::nullopt;
    return item->tapPoint;
}

bool KSMenus::focusBack() {
    KSMenuFocus::setShown(true);
    auto home = KSHomeScreen::sharedInstance();
    auto root = KestrinAppDelegate::shared().rootView();
    // Only the home screen's menu answers Esc itself: it asks nothing and puts the focus on the quit board.
    // Elsewhere Esc taps the button it stands for (the level picker's Back and the online page's among them).
    if (shownControls() || !home || !root || home->superview() != root.get() || home->isAboutShown() ||
        home->levelPicker() || home->onlinePage()) {
        refresh();
        return false;
    }
    home->menuFocus_.focus("quit");
    refresh();
    return true;
}

void KSMenus::pointerUsed() {
    KSMenuFocus::setShown(false);
    KSFocusHighlight::hide();
}

bool KSMenus::menuShown() { return menuOnScreen().has_value(); }

bool KSMenus::toggleControls() {
    KSMenuFocus::setShown(true);
    if (shownControls()) {
        closeControls();
        return true;
    }
    return openControls();
}

bool KSMenus::openControls() {
    if (shownControls()) return true;
    const auto& window = KestrinAppDelegate::shared().window();
    if (!window) return false;
    auto page = KSControlsPage::create();
    auto layer = std::make_shared<KSControlsLayer>(page);
    layer->addSubview(page);
    window->addSubview(layer);
    controlsLayer = layer;
    refresh();
    return true;
}

void KSMenus::closeControls() {
    if (auto layer = controlsLayer.lock()) {
        controlsLayer.reset();
        layer->removeFromSuperview();
    }
    refresh();
}

std::shared_ptr<KSControlsPage> KSMenus::controlsPage() {
    auto layer = shownControls();
    return layer ? layer->page_ : nullptr;
}

std::optional<Point> KSMenus::controlsClosePoint() {
    if (auto page = controlsPage()) return page->closePoint();
    return std::nullopt;
}

std::optional<std::string> KSMenus::focusedName() {
    if (!KSMenuFocus::isShown()) return std::nullopt;
    const auto menu = menuOnScreen();
    const KSFocusItem* item = menu ? menu->focus->focused() : nullptr;
    if (!item) return std::nullopt;
    return item->name;
}
