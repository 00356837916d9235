#include "shell/KestrinAppDelegate.h"

#include "shell/KSHomeScreen.h"
#include "shell/KSSettings.h"
#include "sound/KSSoundManager.h"

KestrinAppDelegate& KestrinAppDelegate::shared() {
    static KestrinAppDelegate delegate;
    return delegate;
}

std::shared_ptr<platform::Window> KestrinAppDelegate::launch() {
    window_ = platform::Window::create();
    viewController_ = std::make_shared<KestrinViewController>();
    applicationDidFinishLaunching();
    return window_;
}

void KestrinAppDelegate::applicationDidFinishLaunching() {
    // The kept settings before anything takes its values from them.
    KSSettings::load();
    // Sounds first: the first match plays its ambience as soon as its scene is built. Its volume is the knob's
    // of the match's overlay, which takes its place from the settings as each match builds it.
    KSSoundManager::init();
    KSSoundManager::setSoundOn(KSSettings::current().soundOn);
    // The game's screens take turns in one root view of the whole 480 x 320 screen, which the window holds
    // for the whole run: the home screen first, then a match in its place, and the home screen again after.
    auto homeScreen = KSHomeScreen::create(platform::Rect(0, 0, 480, 320));
    rootView_ = platform::View::create(platform::Rect(0, 0, 480, 320));
    rootView_->addSubview(homeScreen);
    if (viewController_) viewController_->setView(rootView_);
    if (window_) {
        window_->addSubview(rootView_);
        window_->setHidden(false);
    }
}
