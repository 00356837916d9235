// The online page over the home screen: the Online board fades into it and Back out of it; Host and Join make the
// plans the box and the relay say (a room code through the relay, else an address, else a word of help); what
// begin answers is shown; the games found nearby are rows to tap; the keys and a controller walk it, and the
// controller's letter picker types a room code; a session's end shows the page with its message.

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/Address.h"
#include "online/KSLetterPicker.h"
#include "online/KSOnlinePage.h"
#include "online/KSOnlineSession.h"
#include "platform/internal/Controls.h"
#include "platform/internal/PadEvent.h"
#include "platform/internal/ScriptPlayer.h"
#include "platform/internal/ScriptRecorder.h"
#include "shell/KSMenus.h"
#include "shell/KSSettings.h"
#include "shell/KeyTargets.h"
#include "shell/StateLine.h"
#include "sound/KSSoundManager.h"
#include "tests/support/LaunchedGame.h"

using platform::FocusMove;
using platform::PadEvent;
using platform::Point;
using namespace shelltest;

namespace {

constexpr Point kOnlineBoard{240, 251};
// The page's buttons, box and rows, where online/board.png draws them.
constexpr Point kHost{108, 113};
constexpr Point kBox{296, 113};
constexpr Point kJoin{415, 113};
constexpr Point kBack{47, 21};
Point gameRow(int i) { return {332, 172.f + 28 * i}; }
// A key of the letter picker, in screen points.
Point pickerKey(const std::string& name) {
    const platform::Rect frame = KSLetterPicker::pickerFrame();
    for (const auto& key : KSLetterPicker::keys()) {
        if (key.name == name) return {frame.x() + key.area.center().x, frame.y() + key.area.center().y};
    }
    ADD_FAILURE() << "no key " << name;
    return {};
}

// A browser whose list the test sets, as the network would.
class FakeBrowser : public net::LanBrowser {
public:
    std::vector<net::LanGame> games() const override { return list; }
    void hear(std::vector<net::LanGame> games) {
        list = std::move(games);
        if (onChange) onChange();
    }
    std::vector<net::LanGame> list;
};

class OnlinePage : public LaunchedGame {
protected:
    void SetUp() override {
        LaunchedGame::SetUp();
        plans.clear();
        KSOnlinePage::setBrowse([this] {
            auto browser = std::make_unique<FakeBrowser>();
            browser->list = nearby;
            browser_ = browser.get();
            return browser;
        });
        KSOnlinePage::setBegin([this](const KSOnlineSession::Plan& plan, std::string& error) {
            plans.push_back(plan);
            error = "no network in this test";
            return std::shared_ptr<KSOnlineSession>();
        });
    }
    void TearDown() override {
        KSOnlinePage::setBrowse({});
        KSOnlinePage::setBegin({});
        KSOnlineSession::resetForTests();
        controls_.reset();
        browser_ = nullptr;
        LaunchedGame::TearDown();
    }

    std::shared_ptr<KSOnlinePage> openPage() {
        tap(kOnlineBoard);
        advance(0.3);
        return KSOnlinePage::shown();
    }

    // Puts the text in the box as typing would: a tap on the box, then the characters.
    void typeIntoBox(const std::string& text) {
        auto page = KSOnlinePage::shown();
        ASSERT_TRUE(page);
        if (!page->isTyping()) tap(kBox);
        ASSERT_TRUE(page->isTyping());
        while (!page->text().empty()) page->edit(KSOnlinePage::Edit::Erase);
        ASSERT_TRUE(page->type(text));
    }

    std::string focused() const { return KSMenus::focusedName().value_or("<hidden>"); }

    // The keys and controllers as the window hands them to the game.
    platform::Controls& controls() {
        if (!controls_) {
            hooks_.keys = kestrinKeyTargets();
            hooks_.toggleSound = toggleGameSound;
            controls_ = std::make_unique<platform::Controls>(hooks_, platform::Controls::windowSink(*window), nullptr);
        }
        return *controls_;
    }
    void padButton(SDL_GameControllerButton b) {
        controls().pad({PadEvent::Kind::Button, 0, b, true}, platform::RunLoop::main().now());
        controls().pad({PadEvent::Kind::Button, 0, b, false}, platform::RunLoop::main().now());
    }

    std::vector<net::LanGame> nearby;
    FakeBrowser* browser_ = nullptr;
    std::vector<KSOnlineSession::Plan> plans;
    platform::KeyTargets keys = kestrinKeyTargets();

private:
    platform::GameHooks hooks_;
    std::unique_ptr<platform::Controls> controls_;
};

TEST_F(OnlinePage, TheOnlineBoardFadesIntoThePageAndBackFadesOutOfIt) {
    EXPECT_EQ(KSOnlinePage::stateJson(), "null");
    tap(kOnlineBoard);
    advance(0.1);
    EXPECT_FALSE(KSOnlinePage::shown()) << "the menu still answers while it fades";
    advance(0.2);
    auto page = KSOnlinePage::shown();
    ASSERT_TRUE(page);
    EXPECT_EQ(home()->rootView_->presentationAlpha(), 0.0f);
    EXPECT_EQ(home()->subviews()[1], page) << "beneath the menu, over the loading picture";
    EXPECT_NE(stateLineJson().find("\"screen\":\"online\""), std::string::npos) << stateLineJson();
    EXPECT_EQ(KSOnlinePage::stateJson(),
              "{\"message\":\"\",\"text\":\"\",\"games\":[],\"status\":null,\"picker\":false}");

    // The menu's boards under the page answer nothing while it shows.
    tap(kTwoPlayersButton);
    advance(1);
    EXPECT_FALSE(match());
    EXPECT_EQ(KSOnlinePage::shown(), page);

    tap(kBack);
    EXPECT_FALSE(KSOnlinePage::shown());
    advance(0.3);
    EXPECT_EQ(home()->rootView_->presentationAlpha(), 1.0f);
    for (const auto& v : home()->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<KSOnlinePage>(v));
    EXPECT_EQ(KSOnlinePage::stateJson(), "null");
    // The menu answers again.
    tap(kTwoPlayersButton);
    advance(0.5);
    EXPECT_TRUE(match());
}

TEST_F(OnlinePage, EscAndAControllersBGoBackAsTheBackBoardDoes) {
    for (const bool pad : {false, true}) {
        SetUp();
        ASSERT_TRUE(openPage());
        if (pad) {
            padButton(SDL_CONTROLLER_BUTTON_B);
        } else {
            controls().scriptKey(SDL_SCANCODE_ESCAPE, true, 1);
            controls().scriptKey(SDL_SCANCODE_ESCAPE, false, 1);
        }
        advance(0.3);
        EXPECT_FALSE(KSOnlinePage::shown()) << (pad ? "B" : "Esc");
        EXPECT_TRUE(homeShows());
        EXPECT_EQ(home()->rootView_->presentationAlpha(), 1.0f);
        TearDown();
    }
}

TEST_F(OnlinePage, JoinTakesARoomCodeThroughTheRelayElseAnAddressElseSaysWhatToType) {
    const struct {
        const char* relay;
        const char* typed;
        std::optional<std::string> room;  // through the relay, with this code
        std::optional<std::string> host;  // else straight to this host
        unsigned port;
    } cases[] = {
        {"ws://relay.example.org", "k7qx-2m", "K7QX2M", std::nullopt, 0},
        {"wss://relay.example.org:4000/kestrin", " K7QX2M ", "K7QX2M", std::nullopt, 0},
        {"ws://relay.example.org", "192.168.1.20", std::nullopt, "192.168.1.20", net::kDefaultPort},
        {"", "192.168.1.20:4000", std::nullopt, "192.168.1.20", 4000},
        {"", "[::1]:47010", std::nullopt, "::1", 47010},
        // Without a relay, or with one that is no URL, a word that could be a code is a machine's name.
        {"", "K7QX2M", std::nullopt, "K7QX2M", net::kDefaultPort},
        {"not a relay", "K7QX2M", std::nullopt, "K7QX2M", net::kDefaultPort},
        {"ws://relay.example.org", "", std::nullopt, std::nullopt, 0},
        {"ws://relay.example.org", "no such place!", std::nullopt, std::nullopt, 0},
        {"", "192.168.1.20:0", std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        KSSettings::current().relay = c.relay;
        ASSERT_TRUE(openPage());
        typeIntoBox(c.typed);
        tap(kJoin);
        const std::string shown = KSOnlinePage::shown()->message();
        if (!c.room && !c.host) {
            EXPECT_TRUE(plans.empty()) << c.typed;
            EXPECT_EQ(shown, "Type an address (like 192.168.1.20) or a room code") << c.typed;
            TearDown();
            continue;
        }
        ASSERT_EQ(plans.size(), 1u) << c.typed;
        const KSOnlineSession::Plan& plan = plans[0];
        EXPECT_EQ(plan.role, KSOnlineSession::Role::Guest) << c.typed;
        EXPECT_EQ(plan.relay.has_value(), c.room.has_value()) << c.typed;
        if (c.room) {
            EXPECT_EQ(plan.room, *c.room) << c.typed;
            EXPECT_EQ(net::formatUrl(*plan.relay), net::formatUrl(*net::parseUrl(c.relay))) << c.typed;
            EXPECT_FALSE(plan.join) << c.typed;
        } else {
            ASSERT_TRUE(plan.join) << c.typed;
            EXPECT_EQ(plan.join->host, *c.host) << c.typed;
            EXPECT_EQ(plan.join->port, c.port) << c.typed;
        }
        // What begin answered is what the page says.
        EXPECT_EQ(shown, "no network in this test") << c.typed;
        TearDown();
    }
}

TEST_F(OnlinePage, HostListensOnTheGamesPortAndOpensANewRoomWhenARelayIsSet) {
    for (const char* relay : {"", "ws://relay.example.org:47011/"}) {
        SetUp();
        KSSettings::current().relay = relay;
        ASSERT_TRUE(openPage());
        tap(kHost);
        ASSERT_EQ(plans.size(), 1u) << relay;
        EXPECT_EQ(plans[0].role, KSOnlineSession::Role::Host);
        EXPECT_EQ(plans[0].port, net::kDefaultPort);
        EXPECT_FALSE(plans[0].join);
        EXPECT_EQ(plans[0].relay.has_value(), *relay != '\0') << relay;
        EXPECT_EQ(plans[0].room, *relay ? "new" : "") << relay;
        EXPECT_EQ(KSOnlinePage::shown()->message(), "no network in this test");
        TearDown();
    }
}

// Through the session itself: whatever it answers, the page shows it and stays usable.
TEST_F(OnlinePage, WhatTheSessionSaysIsShown) {
    KSOnlinePage::setBegin({});
    auto page = openPage();
    ASSERT_TRUE(page);
    // An address of this machine that nothing listens on: nothing but the loopback is ever tried.
    typeIntoBox("127.0.0.1:1");
    tap(kJoin);
    if (auto session = KSOnlineSession::current()) {
        EXPECT_EQ(page->message(), "");
        EXPECT_NE(KSOnlinePage::stateJson().find("\"status\":\"" + session->statusText() + "\""), std::string::npos);
        tap(kHost);  // Cancel, in Host's place while a session is under way
        EXPECT_FALSE(KSOnlineSession::current());
    } else {
        EXPECT_FALSE(page->message().empty());
        EXPECT_NE(KSOnlinePage::stateJson().find(page->message()), std::string::npos);
    }
    tap(kBack);
    advance(0.3);
    EXPECT_FALSE(KSOnlinePage::shown());
}

TEST_F(OnlinePage, TheKeysTypeIntoTheBoxRatherThanMoveTheFocusOrMute) {
    auto page = openPage();
    ASSERT_TRUE(page);
    auto& c = controls();
    double t = 1;
    auto key = [&](SDL_Scancode k) {
        c.scriptKey(k, true, t);
        c.scriptKey(k, false, t);
        t += 0.1;
    };
    auto boxFocused = [&] { return page->focus_.focused() && page->focus_.focused()->name == "address"; };
    // Outside the box the letters are the menus' keys: W moves the focus.
    key(SDL_SCANCODE_D);
    key(SDL_SCANCODE_D);
    ASSERT_EQ(focused(), "address");
    EXPECT_TRUE(c.typing());

    // In it, the keys that type are only typing: W, A, S, D, M and Space come as text and do nothing else.
    for (SDL_Scancode k : {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_M,
                           SDL_SCANCODE_SPACE, SDL_SCANCODE_PERIOD, SDL_SCANCODE_1})
        key(k);
    EXPECT_TRUE(boxFocused());
    EXPECT_TRUE(KSSoundManager::isSoundOn());
    EXPECT_TRUE(plans.empty());
    c.text("wasd m.1", t);
    EXPECT_EQ(page->text(), "wasd m.1");
    // Only printable ASCII is kept, and at most 64 characters.
    c.text("\xc3\xa9\t\x7f:", t);
    EXPECT_EQ(page->text(), "wasd m.1:");
    c.text(std::string(100, '9'), t);
    EXPECT_EQ(page->text().size(), KSOnlinePage::kLongestText);
    EXPECT_NE(KSOnlinePage::stateJson().find("\"text\":\"wasd m.1:999"), std::string::npos);

    // Backspace takes one back, and each repeat of a held one another.
    c.scriptKey(SDL_SCANCODE_BACKSPACE, true, t);
    c.scriptKey(SDL_SCANCODE_BACKSPACE, true, t);
    c.scriptKey(SDL_SCANCODE_BACKSPACE, false, t);
    EXPECT_EQ(page->text().size(), KSOnlinePage::kLongestText - 2);
    for (size_t i = 0; i < KSOnlinePage::kLongestText; ++i) key(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(page->text(), "");
    c.text("192.168.1.20", t);

    // Enter joins what the box holds.
    key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(plans.size(), 1u);
    ASSERT_TRUE(plans[0].join);
    EXPECT_EQ(plans[0].join->host, "192.168.1.20");
    EXPECT_TRUE(boxFocused());

    // The controls page over the box takes the keys: they type nothing, and Esc closes it.
    key(SDL_SCANCODE_F1);
    ASSERT_TRUE(KSMenus::controlsPage());
    EXPECT_FALSE(c.typing());
    c.text("z", t);
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(KSMenus::controlsPage());
    EXPECT_EQ(page->text(), "192.168.1.20");
    EXPECT_TRUE(c.typing());

    // Esc leaves the box for Join, where the letters move the focus again and text goes nowhere; a second Esc
    // is Back.
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(focused(), "join");
    EXPECT_EQ(KSOnlinePage::shown(), page);
    EXPECT_FALSE(c.typing());
    c.text("x", t);
    EXPECT_EQ(page->text(), "192.168.1.20");
    key(SDL_SCANCODE_A);
    EXPECT_EQ(focused(), "address");
    // The arrows leave the box as well.
    key(SDL_SCANCODE_UP);
    EXPECT_EQ(focused(), "back");
    key(SDL_SCANCODE_ESCAPE);
    advance(0.3);
    EXPECT_FALSE(KSOnlinePage::shown());
    // On the menu the keys are the menu's again.
    key(SDL_SCANCODE_M);
    EXPECT_FALSE(KSSoundManager::isSoundOn());
}

// A script's text line reaches the box as typed text does, and only while the box takes it.
TEST_F(OnlinePage, AScriptTypesThroughItsTextLines) {
    auto page = openPage();
    ASSERT_TRUE(page);
    std::string error;
    auto script = platform::parseScript("1 text 'K7 QX'\n1.1 text 2M\n", error);
    ASSERT_TRUE(script) << error;
    controls();
    platform::ScriptRecorder recorder;
    for (const auto& ev : script->events) platform::playScriptEvent(ev, *window, 1, {}, recorder);
    EXPECT_EQ(page->text(), "") << "the box had not the focus";
    tap(kBox);
    for (const auto& ev : script->events) platform::playScriptEvent(ev, *window, 1, {}, recorder);
    EXPECT_EQ(page->text(), "K7 QX2M");
}

TEST_F(OnlinePage, AGameFoundNearbyIsARowThatJoinsItByATapOrTheFocus) {
    nearby = {{"attic", "192.168.1.20", 47010, "1.0.0"}, {"den", "192.168.1.31", 4000, "1.0.0"}};
    auto page = openPage();
    ASSERT_TRUE(page);
    EXPECT_NE(KSOnlinePage::stateJson().find("\"games\":[{\"name\":\"attic\",\"address\":\"192.168.1.20\",\"port\":"
                                             "47010},{\"name\":\"den\",\"address\":\"192.168.1.31\",\"port\":4000}]"),
              std::string::npos)
        << KSOnlinePage::stateJson();

    tap(gameRow(1));
    ASSERT_EQ(plans.size(), 1u);
    ASSERT_TRUE(plans[0].join);
    EXPECT_EQ(plans[0].join->host, "192.168.1.31");
    EXPECT_EQ(plans[0].join->port, 4000);
    EXPECT_FALSE(plans[0].relay);

    // The keys reach the rows too: Enter on the first joins the first.
    keys.moveFocus(FocusMove::Down, false);
    page->focus_.focus("game1");
    tap(*keys.focusTap());
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[1].join->host, "192.168.1.20");

    // A game that went is no row any more, and a tap where it was joins nothing.
    browser_->hear({nearby[0]});
    EXPECT_EQ(page->games().size(), 1u);
    tap(gameRow(1));
    EXPECT_EQ(plans.size(), 2u);
    for (const auto& item : page->focusItems()) EXPECT_NE(item.name, "game2");
}

TEST_F(OnlinePage, TheKeysWalkThePage) {
    nearby = {{"attic", "192.168.1.20", 47010, "1.0.0"}};
    ASSERT_TRUE(openPage());
    const struct {
        FocusMove move;
        const char* then;
    } steps[] = {
        {FocusMove::Right, "host"},  // the first key shows the focus where it is
        {FocusMove::Right, "address"}, {FocusMove::Right, "join"},  {FocusMove::Down, "game1"},
        {FocusMove::Left, "address"},  {FocusMove::Up, "back"},     {FocusMove::Next, "host"},
        {FocusMove::Next, "address"},  {FocusMove::Next, "join"},   {FocusMove::Next, "game1"},
        {FocusMove::Next, "back"},     {FocusMove::Previous, "game1"},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(keys.moveFocus(s.move, false));
        EXPECT_EQ(focused(), s.then);
    }
}

TEST_F(OnlinePage, AControllersAOnTheBoxOpensTheLetterPickerWhichTypesACode) {
    KSSettings::current().relay = "ws://relay.example.org";
    auto page = openPage();
    ASSERT_TRUE(page);
    controls().pad({PadEvent::Kind::Add, 0}, 0);
    // The D-pad to the box, A on it.
    padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // shows the focus, on Host
    padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    ASSERT_EQ(focused(), "address");
    padButton(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(page->picker());
    EXPECT_NE(KSOnlinePage::stateJson().find("\"picker\":true"), std::string::npos);
    EXPECT_EQ(focused(), "A") << "the picker takes the focus";

    // K7QX2M, walked to key by key: each press goes where the keys of the picker lie.
    auto press = [&](const std::string& name) {
        page->picker()->focus_.focus(name);
        padButton(SDL_CONTROLLER_BUTTON_A);
    };
    for (const char* key : {"K", "7", "Q", "X", "2", "M", "M", "erase"}) press(key);
    EXPECT_EQ(page->text(), "K7QX2M");
    // The D-pad moves the picker's focus, along a row and down the rows.
    page->picker()->focus_.focus("A");
    padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(focused(), "B");
    padButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), "N");
    padButton(SDL_CONTROLLER_BUTTON_DPAD_UP);
    padButton(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(focused(), "2");

    // B closes the picker and leaves the page as it was, the focus on the box; OK closes it too, with the focus
    // on Join, which joins the room.
    padButton(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(page->picker());
    EXPECT_EQ(KSOnlinePage::shown(), page);
    EXPECT_EQ(focused(), "address");
    padButton(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(page->picker());
    press("ok");
    EXPECT_FALSE(page->picker());
    EXPECT_EQ(focused(), "join");
    padButton(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].room, "K7QX2M");
}

TEST_F(OnlinePage, TheLetterPickerTakesAFingerAndATapBesideItClosesIt) {
    auto page = openPage();
    ASSERT_TRUE(page);
    tap(kBox);
    EXPECT_FALSE(page->picker()) << "the first tap puts the keys' typing in the box";
    tap(kBox);
    ASSERT_TRUE(page->picker());
    for (const char* name : {"1", "2", "7", ".", "0", ":", "4", "erase", "9"}) tap(pickerKey(name));
    EXPECT_EQ(page->text(), "127.0:9");
    // A tap on the board between the keys does nothing; one beside the board closes it, and only that.
    const platform::Rect frame = KSLetterPicker::pickerFrame();
    tap({frame.x() + 4, frame.y() + 4});
    EXPECT_TRUE(page->picker());
    tap(kBack);
    EXPECT_FALSE(page->picker());
    EXPECT_EQ(KSOnlinePage::shown(), page) << "the tap that closed the picker was not Back";
    EXPECT_TRUE(page->isTyping()) << "the box keeps the focus";
    // The box, still focused, opens the picker at one tap; it holds what the box holds, and no more.
    tap(kBox);
    ASSERT_TRUE(page->picker());
    for (int i = 0; i < 80; ++i) tap(pickerKey("1"));
    EXPECT_EQ(page->text().size(), KSOnlinePage::kLongestText);
}

TEST_F(OnlinePage, PresentShowsThePageWithItsMessageInPlaceOfTheMatch) {
    ASSERT_TRUE(startMode(kTwoPlayersButton));
    KSOnlinePage::present("Your opponent left");
    EXPECT_FALSE(match());
    auto page = KSOnlinePage::shown();
    ASSERT_TRUE(page);
    EXPECT_TRUE(homeShows());
    EXPECT_EQ(root()->subviews().size(), 1u);
    EXPECT_EQ(page->message(), "Your opponent left");
    EXPECT_EQ(home()->rootView_->presentationAlpha(), 0.0f) << "the page shows at once, with no fade";
    EXPECT_NE(KSOnlinePage::stateJson().find("\"message\":\"Your opponent left\""), std::string::npos);
    // A second end while it shows keeps the one page with the newer message; Back leads to the menu.
    KSOnlinePage::present("Connection lost");
    EXPECT_EQ(KSOnlinePage::shown(), page);
    EXPECT_EQ(page->message(), "Connection lost");
    tap(kBack);
    advance(0.3);
    EXPECT_FALSE(KSOnlinePage::shown());
    EXPECT_EQ(home()->rootView_->presentationAlpha(), 1.0f);
}

TEST_F(OnlinePage, TheStateLineEscapesWhatItQuotes) {
    nearby = {{"a\"b\\c", "10.0.0.1", 1, "1"}};
    auto page = openPage();
    ASSERT_TRUE(page);
    typeIntoBox("x\"y");
    page->setMessage("line\none");
    EXPECT_EQ(KSOnlinePage::stateJson(),
              "{\"message\":\"line\\none\",\"text\":\"x\\\"y\",\"games\":[{\"name\":\"a\\\"b\\\\c\",\"address\":"
              "\"10.0.0.1\",\"port\":1}],\"status\":null,\"picker\":false}");
}

}  // namespace
