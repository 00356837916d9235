#pragma once

// The online page, over the home screen: Host, Join (an address, or a room code with a relay set; the games hosted
// on the local network listed to pick from), Back. It follows the session (KSOnlineSession::current()) while one
// waits or connects, and shows what ended the last one.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/LanDiscovery.h"
#include "online/KSOnlineSession.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/View.h"
#include "shell/KSMenuFocus.h"

class KSLetterPicker;

class KSOnlinePage : public platform::View {
public:
    // The home screen with the online page open over it, in place of whatever the root view shows (the match that
    // ended), with a message saying why ("Your opponent left"; empty: none).
    static void present(const std::string& message);
    // The page while it shows.
    static std::shared_ptr<KSOnlinePage> shown();

    explicit KSOnlinePage(platform::Rect frame);
    static std::shared_ptr<KSOnlinePage> create(platform::Rect frame);

    // The message it shows, for the state line and the tests.
    std::string message() const { return message_; }
    void setMessage(const std::string& message);

    // The state line's `onlinePage` value: an object while the page shows (its message, the text typed, the
    // games listed, the session's status, whether the letter picker is open), else null.
    static std::string stateJson();

    // The page's focus items, in screen points: "host" (or "cancel" while a session is under way), "address",
    // "join", "game1", "game2", ... and "back".
    std::vector<KSFocusItem> focusItems() const;

    // What the box holds: at most kLongestText characters of printable ASCII.
    static constexpr size_t kLongestText = 64;
    const std::string& text() const { return text_; }
    // Whether typed text goes into the box now: the box has the focus and the letter picker is shut.
    bool isTyping() const;
    // Typed text (UTF-8) into the box: what is not printable ASCII, and what would make it too long, is dropped.
    // True when the box took it (it is typing).
    bool type(const std::string& utf8);
    // The box's own keys, while it is typing: Backspace takes the last character back, Enter joins, Esc leaves
    // the box (the focus goes to Join). True when the box took the key.
    enum class Edit { Erase, Enter, Leave };
    bool edit(Edit edit);

    // A tap on the page, in its own points (the home screen hands it on, as it does the menu's).
    void touched(platform::Point p);
    // Where Esc and a controller's B tap: the picker's outside while it is open (which closes it), else Back.
    platform::Point backPoint() const;

    // The letter picker, while it is open.
    std::shared_ptr<KSLetterPicker> picker() const { return picker_; }
    void openPicker();
    void closePicker();

    // The games listed now, as the browser heard them.
    const std::vector<net::LanGame>& games() const { return games_; }

    // Where the page finds the games on the local network; unset, net::browseGames. The tests give their own.
    using Browse = std::function<std::unique_ptr<net::LanBrowser>()>;
    static void setBrowse(Browse browse);
    // How the page starts a session; unset, KSOnlineSession::begin. The tests see the plans the page makes.
    using Begin = std::function<std::shared_ptr<KSOnlineSession>(const KSOnlineSession::Plan&, std::string& error)>;
    static void setBegin(Begin begin);

    // Reads the session, the games and the box again and lays out what shows.
    void refresh();
    // Shows the box's words again, with the bar where typing goes while it types (after a move of the focus).
    void showBox();

    // What the page does when it goes: the browser stops, and the session forgets the page.
    void close();

    KSMenuFocus focus_;

protected:
    std::string message_;

private:
    void host();
    void join();
    void joinGame(size_t index);
    void start(const KSOnlineSession::Plan& plan);
    void leaveSession();
    void watchSession();
    void goBack();
    void pickerTouched(platform::Point p);
    std::shared_ptr<platform::Label> label(platform::Rect frame, float size, platform::Color colour);

    std::string text_;
    std::vector<net::LanGame> games_;
    std::unique_ptr<net::LanBrowser> browser_;
    // The session whose changes the page follows, so that one begun elsewhere (the command line's) is taken up.
    std::weak_ptr<KSOnlineSession> watched_;

    std::shared_ptr<platform::ImageView> hostButton_, textBox_, joinButton_, back_;
    std::shared_ptr<platform::Label> typed_, placeholder_, hint_, roomCaption_, room_, status_, messageLine_,
        noGames_;
    std::vector<std::shared_ptr<platform::Label>> addresses_;
    std::vector<std::shared_ptr<platform::ImageView>> gameRows_;
    std::vector<std::shared_ptr<platform::Label>> gameNames_, gameAddresses_;
    std::shared_ptr<KSLetterPicker> picker_;
};
