#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/KSComputerLevel.h"
#include "platform/ImageView.h"
#include "platform/RunLoop.h"
#include "platform/View.h"
#include "shell/KSMenuFocus.h"

class KSGameView;
class KSLevelPicker;
class KSOnlinePage;

// The kinds of match the menu starts, named as the state line names them.
enum class KSMatchMode { Two, Computer, Practice };

// The menu shown at launch and after every match: background, menu artwork, title and three drifting clouds;
// three menu areas start a mode after a fade, a fourth fades into the online page, a fifth opens the about
// screen, and a quit board ends the game.
// The about screen has a button that opens the controls page. Vs Computer fades into the level picker, unless
// the command line named the level, and a level's board fades out to the match.
class KSHomeScreen : public platform::View {
public:
    static std::shared_ptr<KSHomeScreen> create(platform::Rect frame);
    explicit KSHomeScreen(platform::Rect frame);

    static std::shared_ptr<KSHomeScreen> sharedInstance();

    // Starts a match of the mode in the application's root view, in place of whatever the root view shows: what
    // the end of a mode fade does. Returns the new match, or null when there is no root view to show it in.
    static std::shared_ptr<KSGameView> startMode(KSMatchMode mode);

    void touchesBegan(const platform::TouchSet&) override {}
    void touchesMoved(const platform::TouchSet&) override {}
    void touchesEnded(const platform::TouchSet& touches) override;
    void animationFinished(const std::string& animationId, bool finished, void* context);
    void takeBackControl();
    // Where Esc taps: the about screen's close button while it shows.
    std::optional<platform::Point> aboutClosePoint() const;
    bool isAboutShown() const { return aboutscreen_ && !aboutscreen_->isHidden(); }
    // The level picker, once the menu has faded into it and until a match starts or Back leaves it.
    std::shared_ptr<KSLevelPicker> levelPicker() const;
    // Where Esc taps while the picker shows: its Back board.
    std::optional<platform::Point> pickerBackPoint() const;
    // The online page, once the menu has faded into it (or a session that ended put it there) and until its Back
    // leaves it; null while the home screen is not what the root view shows.
    std::shared_ptr<KSOnlinePage> onlinePage() const;
    // Shows the online page at once, with no fade (what an online session's end does); the page, new or the one
    // that was open.
    std::shared_ptr<KSOnlinePage> showOnlinePage();
    // The page's Back: the menu fades in over it, and the page goes once the fade is over.
    void leaveOnlinePage();
    // What the keys' focus rests on, in screen points: the menu's boards and the quit board, or the about
    // screen's two buttons.
    std::vector<KSFocusItem> menuItems() const;
    std::vector<KSFocusItem> aboutItems() const;
    void updateClouds();
    // The clouds' timer sleeps while the menu is off screen (behind a match) and catches up when the menu comes
    // back, so that they show where a drift that never stopped would have taken them.
    void pauseClouds();
    void resumeClouds();

    std::shared_ptr<platform::ImageView> cloud1_, cloud2_, cloud3_;
    std::shared_ptr<platform::ImageView> title_;
    std::shared_ptr<platform::View> rootView_;
    std::shared_ptr<platform::ImageView> homescreen_;
    std::shared_ptr<platform::ImageView> aboutscreen_;
    platform::Rect humanVhuman_, humanVcomputer_, practice_, online_, about_;
    // The quit board (in the title's layer, so that the clouds pass behind it) and the about screen's
    // controls button, with the areas that answer for them.
    std::shared_ptr<platform::ImageView> quitBoard_, controlsButton_;
    platform::Rect quit_, controls_;
    // The focus of the menu and of the about screen. The menu's follows the board last tapped, so a match
    // that ends brings the focus back to the board that started it.
    KSMenuFocus menuFocus_{"twoPlayers"};
    KSMenuFocus aboutFocus_{"controls"};

    // The mode fade whose end starts a match: the newest tap on a mode. An earlier fade that the newer one
    // replaced, or a fade that ends after the menu came back, starts nothing.
    std::string pendingFade_;
    // The level the pending fade's match is played at.
    KSComputerLevel pendingLevel_ = KSComputerLevel::Classic;

private:
    std::shared_ptr<platform::Timer> cloudTimer_;
    void startFade(const std::string& animationId);
    // Makes this screen the delegate of the open animation block: animationFinished hears its end.
    void setAnimationDelegateToSelf();
    void startMatch(const std::string& animationId);
    void openPicker();
    void showPicker();
    void pickerTouched(platform::Point location);
    void leavePicker();
    void dropPicker();
    void placePickerClouds();
    void openOnline();
    void dropOnline();
    void closeAboutUnseen();

    // The picker in the home screen beneath the menu, from the Vs Computer board's tap on; it takes the touches
    // once the menu has faded into it (pickerShown_).
    std::shared_ptr<KSLevelPicker> levelPicker_;
    bool pickerShown_ = false;
    // The online page, beneath the menu as the picker is, from the Online board's tap on; it takes the touches
    // once the menu has faded into it (onlineShown_).
    std::shared_ptr<KSOnlinePage> onlinePage_;
    bool onlineShown_ = false;
};
