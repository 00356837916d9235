#include "tests/support/TestWorld.h"

#include <SDL.h>

#include "flight/KSArrow.h"
#include "flight/KSMatchLink.h"
#include "match/KSGameView.h"
#include "online/KSOnlinePage.h"
#include "online/KSOnlineSession.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/App.h"
#include "platform/Audio.h"
#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/Inbox.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/View.h"
#include "platform/internal/Mixer.h"
#include "player/KSPlayer.h"
#include "shell/KSMenuFocus.h"
#include "shell/KSSettings.h"
#include "shell/KestrinAppDelegate.h"
#include "sound/KSSoundManager.h"

namespace testworld {

namespace {

// SDL's sound system shut down under a mixer the platform still thinks open (an SDL_Quit of someone else's).
bool deviceLostUnderneath() { return platform::mixer::isOpen() && SDL_WasInit(SDL_INIT_AUDIO) == 0; }

}  // namespace

void reset(Pictures pictures) {
    // Time stops first: whatever is let go of below can no longer be called back by a timer or an animation.
    platform::RunLoop::main().reset();
    KSArrow::resetForTests();
    // No online session, nothing handed over by the network, and no socket opened by a test that does not ask
    // for one (the monkey taps Host as readily as anything else).
    KSOnlineSession::resetForTests();
    KSOnlineSession::setNetworkAllowed(false);
    // Nor does the online page listen for games on the machine's network: a test that wants games gives its own.
    KSOnlinePage::setBrowse([] { return std::unique_ptr<net::LanBrowser>(); });
    platform::dropPosted();
    KSMatchLink::setCurrent({});
    KSPlayer::initNewGame();
    // The menus' highlight starts hidden, as it does in a new run, and no quit is pending.
    KSMenuFocus::setShown(false);
    // The settings of a new run, kept nowhere: a test that wants the file says where.
    KSSettings::resetForTests();
    platform::clearQuitRequest();
    // A fresh delegate lets go of the window and everything in it: the home screen's tree and any match.
    KestrinAppDelegate::shared() = KestrinAppDelegate();

    // The players go before the device they play on. The device stays open on the silent driver that tests use
    // (closing it costs a good part of a tenth of a second each time); one opened for real, or one that SDL shut
    // down underneath, is closed and opened again silently. The silent device's one line is nobody's business.
    KSSoundManager::clearForTests();
    if (!platform::Audio::isSilent() || deviceLostUnderneath() || platform::Audio::isPaused())
        platform::Audio::shutdown();
    platform::setLogSink([](const std::string&) {});
    platform::Audio::init(true);
    platform::setLogSink({});

    // Pictures are cached by their name in the folder, so a cache filled from another folder must go.
    const bool sameFolder = platform::Bundle::resourceDirectory() == KESTRIN_RESOURCE_DIR;
    platform::Bundle::setResourceDirectory(KESTRIN_RESOURCE_DIR);
    platform::Image::setPreferredScale(1);  // empties the cache if the scale was another
    if (pictures == Pictures::Forget || !sameFolder) platform::Image::clearCache();
    // No sizes for pictures that do not decode: a start-up with the game's list sets them.
    platform::Image::setExpectedSizes({});
    platform::seedRandom(kSeed);
}

std::vector<std::string> leftovers() {
    std::vector<std::string> left;
    auto& loop = platform::RunLoop::main();
    if (loop.now() != 0) left.push_back("the run loop's clock is at " + std::to_string(loop.now()));
    if (loop.nextDeadline()) left.push_back("the run loop has a timer or an animation pending");
    if (platform::View::isInsideAnimationBlock()) left.push_back("an animation block is open");
    if (!KSArrow::arrowsInFlight().empty() || KSArrow::isRunning()) left.push_back("arrows are in flight");
    if (KSMatchLink::current().isAlive()) left.push_back("a match is linked for the arrows");
    if (!KSPlayer::players().empty()) left.push_back("figures are alive");
    if (KSGameView::currentGame()) left.push_back("a match is alive");
    if (KSOptionsScreen::optionsScreen()) left.push_back("an options screen is alive");
    const auto& app = KestrinAppDelegate::shared();
    if (app.window() || app.viewController() || app.rootView()) left.push_back("the application has a window");
    if (!KSSoundManager::sounds().empty()) left.push_back("the sound table is loaded");
    if (!platform::Audio::isSilent()) left.push_back("a sound device is open for real");
    if (!KSSoundManager::isSoundOn()) left.push_back("the game's sound is switched off");
    if (platform::Audio::isPaused()) left.push_back("the sound is paused");
    if (deviceLostUnderneath()) left.push_back("SDL's sound system was shut down under the open mixer");
    if (platform::Bundle::resourceDirectory() != KESTRIN_RESOURCE_DIR)
        left.push_back("the resource folder is " + platform::Bundle::resourceDirectory());
    return left;
}

}  // namespace testworld
