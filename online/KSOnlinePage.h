#pragma once

// The online page, over the home screen: Host, Join (an address, or a room code with a relay set; the games hosted
// on the local network listed to pick from), Back. It follows the session (KSOnlineSession::current()) while one
// waits or connects, and shows what ended the last one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/View.h"
#include "shell/KSMenuFocus.h"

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
    // games listed, the focus), else null.
    static std::string stateJson();

    // The page's focus items, in screen points.
    std::vector<KSFocusItem> focusItems() const;

protected:
    std::string message_;
};
