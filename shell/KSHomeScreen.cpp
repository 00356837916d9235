#include "shell/KSHomeScreen.h"

#include <vector>

#include "match/KSGameView.h"
#include "online/KSOnlinePage.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "shell/KSLevelPicker.h"
#include "shell/KSMenus.h"
#include "shell/KSSettings.h"
#include "shell/KestrinAppDelegate.h"
#include "sound/KSSoundManager.h"

using platform::ImageView;
using platform::Rect;
using platform::View;

namespace {

// The one home screen lives as long as the program.
std::shared_ptr<KSHomeScreen> homeScreen;

const Rect kAboutCloseArea(433, 5, 37, 37);
// The quit board at the top left, clear of the about screen's close area, which must stay a place that does
// nothing while the menu shows; the about screen's controls button in the bottom right corner of its card,
// right of the about board's area, which answers while the about screen shows.
const Rect kQuitArea(8, 8, 78, 26);
const Rect kControlsArea(326, 265, 100, 26);

const char* const kTwoPlayersFade = "humanvhuman-fade";
const char* const kComputerFade = "humanvcomputer-fade";
const char* const kPracticeFade = "practice-fade";
const char* const kAboutFade = "about-fade";
// The level picker fading out to the match, and the menu fading back in over the picker.
const char* const kLevelFade = "level-fade";
const char* const kPickerBackFade = "levels-back-fade";
// The menu fading out to the online page, and back in over it.
const char* const kOnlineFade = "online-fade";
const char* const kOnlineBackFade = "online-back-fade";

std::shared_ptr<ImageView> cloudAt(const std::string& path, float x, float y) {
    auto cloud = ImageView::create(path);
    Rect f = cloud->frame();
    cloud->setFrame(Rect(x, y, f.width(), f.height()));
    return cloud;
}

}  // namespace

KSHomeScreen::KSHomeScreen(Rect frame) : View(frame) {}

std::shared_ptr<KSHomeScreen> KSHomeScreen::create(Rect frame) {
    auto screen = std::make_shared<KSHomeScreen>(frame);
    screen->rootView_ = View::create(Rect(0, 0, 480, 320));
    // The loading picture sits beneath the menu and shows through while the menu fades out.
    screen->addSubview(ImageView::create("loading.png"));

    auto background = ImageView::create("home_screen/homescreenbg.jpg");
    background->setBackgroundColor(platform::Color::clear());
    screen->rootView_->addSubview(background);

    screen->homescreen_ = ImageView::create("home_screen/home-screen.png");
    screen->aboutscreen_ = ImageView::create("home_screen/about.png");
    screen->aboutscreen_->setHidden(true);
    screen->aboutscreen_->setBackgroundColor(platform::Color::clear());
    screen->rootView_->addSubview(screen->homescreen_);

    screen->cloud1_ = cloudAt("home_screen/cloud01.png", 29, 24);
    screen->cloud2_ = cloudAt("home_screen/cloud02.png", 200, 56);
    screen->cloud3_ = cloudAt("home_screen/cloud03.png", 300, 45);
    screen->rootView_->addSubview(screen->cloud1_);
    screen->rootView_->addSubview(screen->cloud2_);
    screen->rootView_->addSubview(screen->cloud3_);

    screen->title_ = ImageView::create("home_screen/title.png");
    screen->title_->setFrame(Rect(142, 15, 196, 74));
    screen->rootView_->addSubview(screen->title_);
    // The quit board is the title's child: it stands in front of the clouds and fades with the title when the
    // about screen opens.
    // A game in a browser's tab ends with its tab: it has no quit board.
    screen->quitBoard_ = ImageView::create("home_screen/quit.png");
    screen->quitBoard_->setFrame(Rect(kQuitArea.x() - 142, kQuitArea.y() - 15, kQuitArea.width(), kQuitArea.height()));
    if (platform::canQuit()) {
        screen->quit_ = kQuitArea;
        screen->title_->addSubview(screen->quitBoard_);
    }

    screen->controls_ = kControlsArea;
    screen->controlsButton_ = ImageView::create("home_screen/controls.png");
    screen->controlsButton_->setFrame(kControlsArea);
    screen->aboutscreen_->addSubview(screen->controlsButton_);

    screen->rootView_->addSubview(screen->aboutscreen_);
    screen->addSubview(screen->rootView_);

    // The boards as the menu picture draws them (art/pictures.py): 168 x 31 on the posts, 39 apart.
    screen->humanVhuman_ = Rect(156, 119, 168, 31);
    screen->humanVcomputer_ = Rect(156, 158, 168, 31);
    screen->practice_ = Rect(156, 197, 168, 31);
    screen->online_ = Rect(156, 236, 168, 31);
    screen->about_ = Rect(156, 275, 168, 31);

    // The clouds drift for the life of the program, behind a match as well; their timer sleeps while a match
    // shows, and they catch up when the menu is back.
    screen->cloudTimer_ = screen->schedule(0.05, &KSHomeScreen::updateClouds, {}, true);

    screen->becomeFirstResponder();
    homeScreen = screen;
    return screen;
}

std::shared_ptr<KSHomeScreen> KSHomeScreen::sharedInstance() {
    return homeScreen;
}

std::optional<platform::Point> KSHomeScreen::aboutClosePoint() const {
    if (aboutscreen_->isHidden()) return std::nullopt;
    return convertPointToView(kAboutCloseArea.center(), nullptr);
}

std::vector<KSFocusItem> KSHomeScreen::menuItems() const {
    const std::pair<const char*, Rect> boards[] = {{"twoPlayers", humanVhuman_}, {"vsComputer", humanVcomputer_},
                                                   {"practice", practice_},      {"online", online_},
                                                   {"about", about_},            {"quit", quit_}};
    std::vector<KSFocusItem> items;
    for (const auto& [name, area] : boards) {
        if (area.size.width <= 0) continue;
        const platform::Point origin = convertPointToView(area.origin, nullptr);
        items.push_back({name, Rect(origin, area.size), convertPointToView(area.center(), nullptr)});
    }
    return items;
}

std::shared_ptr<KSLevelPicker> KSHomeScreen::levelPicker() const { return pickerShown_ ? levelPicker_ : nullptr; }

std::shared_ptr<KSOnlinePage> KSHomeScreen::onlinePage() const {
    auto root = KestrinAppDelegate::shared().rootView();
    if (!onlineShown_ || !root || superview() != root.get()) return nullptr;
    return onlinePage_;
}

std::optional<platform::Point> KSHomeScreen::pickerBackPoint() const {
    if (!pickerShown_ || !levelPicker_) return std::nullopt;
    return levelPicker_->backPoint();
}

std::vector<KSFocusItem> KSHomeScreen::aboutItems() const {
    std::vector<KSFocusItem> items;
    for (const auto& [name, area] : {std::pair{"controls", controls_}, std::pair{"close", kAboutCloseArea}}) {
        const platform::Point origin = convertPointToView(area.origin, nullptr);
        items.push_back({name, Rect(origin, area.size), convertPointToView(area.center(), nullptr)});
    }
    return items;
}

void KSHomeScreen::touchesEnded(const platform::TouchSet& touches) {
    if (touches.empty()) return;
    platform::Point location = touches.anyObject().locationInView(this);
    // Once the menu has faded into the level picker, only the picker's boards answer.
    if (pickerShown_) {
        pickerTouched(touches.anyObject().locationInView(levelPicker_.get()));
        KSMenus::refresh();
        return;
    }
    // The online page reads its own taps once the menu has faded into it.
    if (onlineShown_ && onlinePage_) {
        auto page = onlinePage_;
        page->touched(touches.anyObject().locationInView(page.get()));
        KSMenus::refresh();
        return;
    }
    // The quit board and the controls button each answer only on their own screen, as it was when the touch
    // came.
    const bool aboutShown = isAboutShown();

    if (!aboutShown && platform::rectContainsPoint(quit_, location)) {
        menuFocus_.focus("quit");
        platform::log("quit");
        platform::requestQuit();
    }
    if (aboutShown && platform::rectContainsPoint(controls_, location)) {
        aboutFocus_.focus("controls");
        KSMenus::openControls();
    }

    if (!aboutscreen_->isHidden() && platform::rectContainsPoint(kAboutCloseArea, location)) {
        View::beginAnimations(kAboutFade);
        setAnimationDelegateToSelf();
        homescreen_->setAlpha(1);
        title_->setAlpha(1);
        aboutscreen_->setAlpha(0);
        aboutscreen_->setHidden(true);
        View::commitAnimations();
    }

    // The menu areas answer while the about screen shows too. The board tapped takes the menu's focus.
    const std::pair<const char*, Rect> modes[] = {
        {kTwoPlayersFade, humanVhuman_}, {kComputerFade, humanVcomputer_}, {kPracticeFade, practice_}};
    const char* const modeNames[] = {"twoPlayers", "vsComputer", "practice"};
    for (size_t i = 0; i < std::size(modes); ++i) {
        if (!platform::rectContainsPoint(modes[i].second, location)) continue;
        menuFocus_.focus(modeNames[i]);
        // Vs Computer asks for the level on the way, unless the command line named it.
        const bool computer = modes[i].first == kComputerFade;
        const auto& named = platform::commandLine().computer;
        if (computer && !named) {
            openPicker();
        } else {
            dropPicker();
            if (computer) pendingLevel_ = computerLevelNamed(*named).value_or(KSComputerLevel::Classic);
        }
        dropOnline();
        startFade(modes[i].first);
    }
    if (platform::rectContainsPoint(online_, location)) {
        menuFocus_.focus("online");
        dropPicker();
        openOnline();
        startFade(kOnlineFade);
    }
    if (platform::rectContainsPoint(about_, location)) {
        menuFocus_.focus("about");
        aboutscreen_->setAlpha(0);
        aboutscreen_->setHidden(false);
        View::beginAnimations(kAboutFade);
        title_->setAlpha(0);
        homescreen_->setAlpha(0);
        aboutscreen_->setAlpha(1);
        View::commitAnimations();
    }
    KSMenus::refresh();
}

void KSHomeScreen::startFade(const std::string& animationId) {
    pendingFade_ = animationId;
    View::beginAnimations(animationId);
    setAnimationDelegateToSelf();
    rootView_->setAlpha(0);
    View::commitAnimations();
}

void KSHomeScreen::setAnimationDelegateToSelf() {
    // The engine calls a did-stop only while its delegate lives, and holds the delegate for the call.
    View::setAnimationDelegate(weak_from_this(), [this](const std::string& name, bool finished, void* context) {
        animationFinished(name, finished, context);
    });
}

void KSHomeScreen::animationFinished(const std::string& animationId, bool, void*) {
    if (animationId == kTwoPlayersFade || animationId == kComputerFade || animationId == kPracticeFade ||
        animationId == kLevelFade) {
        startMatch(animationId);
    } else if (animationId == kPickerBackFade && !pickerShown_ && pendingFade_ != kComputerFade) {
        // The menu is back over the picker; a Vs Computer tap meanwhile keeps the picker for its own fade.
        dropPicker();
    } else if (animationId == kOnlineFade && pendingFade_ == kOnlineFade) {
        pendingFade_.clear();
        auto root = KestrinAppDelegate::shared().rootView();
        if (!root || superview() != root.get()) return;
        onlineShown_ = true;
        closeAboutUnseen();
        if (onlinePage_) onlinePage_->refresh();
        KSMenus::refresh();
    } else if (animationId == kOnlineBackFade && !onlineShown_ && pendingFade_ != kOnlineFade) {
        dropOnline();
    }
}

void KSHomeScreen::openPicker() {
    const KSComputerLevel last = KSSettings::current().computer;
    if (!levelPicker_) {
        levelPicker_ = KSLevelPicker::create(last);
        // Above the loading picture and beneath the menu, which fades into it.
        insertSubview(levelPicker_, 1);
    }
    levelPicker_->focus_.focus(computerLevelName(last));
    levelPicker_->setAlpha(1);
    placePickerClouds();
}

void KSHomeScreen::showPicker() {
    pickerShown_ = true;
    closeAboutUnseen();
    KSMenus::refresh();
}

void KSHomeScreen::closeAboutUnseen() {
    // The mode boards answer while the about screen shows, too. The picker and the online page lead back to the
    // menu, so the about screen, out of sight now, closes.
    if (!isAboutShown()) return;
    aboutscreen_->setAlpha(0);
    aboutscreen_->setHidden(true);
    homescreen_->setAlpha(1);
    title_->setAlpha(1);
}

void KSHomeScreen::openOnline() {
    if (!onlinePage_) {
        onlinePage_ = KSOnlinePage::create(Rect(0, 0, 480, 320));
        // Above the loading picture and beneath the menu, which fades into it.
        insertSubview(onlinePage_, 1);
    }
    onlinePage_->setAlpha(1);
}

std::shared_ptr<KSOnlinePage> KSHomeScreen::showOnlinePage() {
    auto root = KestrinAppDelegate::shared().rootView();
    if (!root || superview() != root.get()) return nullptr;
    dropPicker();
    openOnline();
    pendingFade_.clear();
    onlineShown_ = true;
    closeAboutUnseen();
    // Shown at once: a value set outside an animation block ends the menu's glide where it is.
    rootView_->setAlpha(0);
    onlinePage_->refresh();
    KSMenus::refresh();
    return onlinePage_;
}

void KSHomeScreen::leaveOnlinePage() {
    if (!onlineShown_) return;
    onlineShown_ = false;
    if (onlinePage_) onlinePage_->close();
    View::beginAnimations(kOnlineBackFade);
    setAnimationDelegateToSelf();
    rootView_->setAlpha(1);
    View::commitAnimations();
    KSMenus::refresh();
}

void KSHomeScreen::dropOnline() {
    onlineShown_ = false;
    if (!onlinePage_) return;
    onlinePage_->close();
    onlinePage_->removeFromSuperview();
    onlinePage_.reset();
}

void KSHomeScreen::pickerTouched(platform::Point location) {
    if (KSLevelPicker::isBackAt(location)) {
        levelPicker_->focus_.focus("back");
        leavePicker();
        return;
    }
    const auto level = KSLevelPicker::levelAt(location);
    if (!level) return;
    levelPicker_->focus_.focus(computerLevelName(*level));
    KSSettings::current().computer = *level;
    KSSettings::save();
    // The picker fades out to the match as the menu does; a second pick meanwhile takes over the fade.
    pendingLevel_ = *level;
    pendingFade_ = kLevelFade;
    View::beginAnimations(kLevelFade);
    setAnimationDelegateToSelf();
    levelPicker_->setAlpha(0);
    View::commitAnimations();
}

void KSHomeScreen::leavePicker() {
    pickerShown_ = false;
    // Back in the middle of a pick's fade takes the pick back.
    pendingFade_.clear();
    levelPicker_->setAlpha(1);
    View::beginAnimations(kPickerBackFade);
    setAnimationDelegateToSelf();
    rootView_->setAlpha(1);
    View::commitAnimations();
}

void KSHomeScreen::dropPicker() {
    pickerShown_ = false;
    if (!levelPicker_) return;
    levelPicker_->removeFromSuperview();
    levelPicker_.reset();
}

void KSHomeScreen::placePickerClouds() {
    if (levelPicker_) levelPicker_->placeClouds({cloud1_->frame(), cloud2_->frame(), cloud3_->frame()});
}

void KSHomeScreen::startMatch(const std::string& animationId) {
    // A second tap during a fade replaces the first fade, whose end still arrives: only the newest fade
    // starts a match, and only while the menu is what the root view shows, so the root view never holds
    // two screens.
    if (animationId != pendingFade_) return;
    auto root = KestrinAppDelegate::shared().rootView();
    if (!root || superview() != root.get()) return;
    pendingFade_.clear();

    // The menu leaves the tree in startMode; the fade's end, which called this, holds it until the call is over.
    if (animationId == kTwoPlayersFade) {
        startMode(KSMatchMode::Two);
    } else if (animationId == kComputerFade && levelPicker_) {
        showPicker();
    } else if (animationId == kComputerFade || animationId == kLevelFade) {
        // The level is the match's from before the computer's first move.
        if (auto match = startMode(KSMatchMode::Computer)) match->setComputerLevel(pendingLevel_);
        dropPicker();
    } else {
        startMode(KSMatchMode::Practice);
    }
}

std::shared_ptr<KSGameView> KSHomeScreen::startMode(KSMatchMode mode) {
    auto root = KestrinAppDelegate::shared().rootView();
    if (!root) return nullptr;
    auto match = KSGameView::create(Rect(0, 0, 480, 320));
    if (homeScreen && homeScreen->superview() == root.get()) homeScreen->pauseClouds();
    for (const auto& shown : std::vector<View::Ptr>(root->subviews())) shown->removeFromSuperview();
    root->addSubview(match);
    match->becomeFirstResponder();
    match->load();
    switch (mode) {
        case KSMatchMode::Two:
            match->addPlayer();
            match->showHealth();
            break;
        case KSMatchMode::Computer:
            match->addPlayer();
            match->enableAI();
            match->showHealth();
            break;
        case KSMatchMode::Practice:
            match->addTarget();
            break;
    }
    return match;
}

void KSHomeScreen::takeBackControl() {
    auto self = shared_from_this();
    KSSoundManager::stopAllSounds();
    // A mode fade that ends after this point must not pull a match over the menu again.
    pendingFade_.clear();
    dropPicker();
    // The online page stays open under a match its session started, and shows again when the match is over;
    // one still fading in when the match came is let go.
    if (!onlineShown_) dropOnline();
    auto root = KestrinAppDelegate::shared().rootView();
    if (root) {
        if (!root->subviews().empty()) {
            // Hold the match until it has left the tree; it goes when this call returns.
            auto match = root->subviews().front();
            match->removeFromSuperview();
        }
        root->addSubview(self);
        resumeClouds();
    }
    becomeFirstResponder();
    rootView_->setAlpha(onlineShown_ ? 0 : 1);
    if (onlineShown_ && onlinePage_) onlinePage_->refresh();
    KSMenus::refresh();
}

namespace {

// Where one step of the drift takes a cloud at x.
float drifted(float x, float width, float step) {
    // Past the right edge it starts again just outside the left edge, to drift in again.
    return x < 480 ? x + step : -width;
}

}  // namespace

void KSHomeScreen::updateClouds() {
    const std::pair<ImageView*, float> clouds[] = {{cloud1_.get(), 0.5f}, {cloud2_.get(), 0.75f}, {cloud3_.get(), 0.25f}};
    for (const auto& [cloud, step] : clouds) {
        Rect f = cloud->frame();
        cloud->setFrame(Rect(drifted(f.x(), f.width(), step), f.y(), f.width(), f.height()));
    }
    placePickerClouds();
}

void KSHomeScreen::pauseClouds() {
    if (cloudTimer_) platform::RunLoop::main().pause(*cloudTimer_);
}

void KSHomeScreen::resumeClouds() {
    if (!cloudTimer_) return;
    const unsigned long long missed = platform::RunLoop::main().resume(cloudTimer_);
    if (missed == 0) return;
    // The missed steps are taken on plain numbers, each exactly as the timer would have taken it, and shown once.
    const std::pair<ImageView*, float> clouds[] = {{cloud1_.get(), 0.5f}, {cloud2_.get(), 0.75f}, {cloud3_.get(), 0.25f}};
    for (const auto& [cloud, step] : clouds) {
        Rect f = cloud->frame();
        float x = f.x();
        for (unsigned long long i = 0; i < missed; ++i) x = drifted(x, f.width(), step);
        cloud->setFrame(Rect(x, f.y(), f.width(), f.height()));
    }
    placePickerClouds();
}
