#include "online/KSOnlinePage.h"

#include <cstdio>

#include "net/Address.h"
#include "net/RoomCode.h"
#include "online/KSLetterPicker.h"
#include "online/KSOnlineSession.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Pads.h"
#include "shell/KSHomeScreen.h"
#include "shell/KSMenus.h"
#include "shell/KSSettings.h"
#include "shell/KestrinAppDelegate.h"

using platform::Color;
using platform::ImageView;
using platform::Label;
using platform::Point;
using platform::Rect;

namespace {

KSOnlinePage::Browse gBrowse;
KSOnlinePage::Begin gBegin;

// Where things sit, over the cards of online/board.png (art/pictures.py draws the cards to these places).
const Rect kBackArea(8, 8, 78, 26);
const Rect kTitleFrame(120, 8, 240, 52);
const Rect kHostArea(40, 96, 136, 34);
const Rect kBoxArea(216, 96, 160, 34);
const Rect kJoinArea(382, 96, 66, 34);
// The games found nearby: rows down the joining card, as many as fit.
constexpr float kGamesLeft = 216, kGamesTop = 160, kGameWidth = 232, kGameHeight = 24, kGameStep = 28;
constexpr size_t kGamesShown = 4;
// What fits on a row and in the box at their sizes of writing, in characters.
constexpr size_t kGameNameShows = 15;
constexpr size_t kBoxShows = 17;
// The lines of the host's card while it hosts: the room code, big, and the addresses a friend can type.
const Rect kHintFrame(30, 140, 156, 16);
const Rect kRoomCaptionFrame(30, 140, 156, 16);
const Rect kRoomFrame(30, 156, 156, 36);
constexpr float kAddressesTop = 196, kAddressStep = 16;
constexpr size_t kAddressesShown = 4;
// The two lines along the bottom, under the cards: what the session is doing, and what ended the last one.
const Rect kStatusFrame(16, 280, 448, 18);
const Rect kMessageFrame(16, 298, 448, 18);

const char* const kFont = "Marker Felt-Wide";
constexpr Color kInk{0.18f, 0.125f, 0.094f, 1};
constexpr Color kWords{0.29f, 0.173f, 0.071f, 1};
constexpr Color kQuiet{0.55f, 0.4f, 0.24f, 1};
constexpr Color kTitle{0.965f, 0.66f, 0.23f, 1};
constexpr Color kOnDark{1, 0.984f, 0.91f, 1};
constexpr Color kWarning{1, 0.86f, 0.55f, 1};

const char* const kTypeHint = "Type an address (like 192.168.1.20) or a room code";

bool printable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

std::string gameName(size_t i) { return "game" + std::to_string(i + 1); }

Rect gameArea(size_t i) { return Rect(kGamesLeft, kGamesTop + kGameStep * i, kGameWidth, kGameHeight); }

std::optional<net::Url> relayUrl() {
    const std::string& relay = KSSettings::current().relay;
    if (relay.empty()) return std::nullopt;
    return net::parseUrl(relay);
}

}  // namespace

KSOnlinePage::KSOnlinePage(Rect frame) : View(frame), focus_("host") {}

std::shared_ptr<KSOnlinePage> KSOnlinePage::create(Rect frame) {
    auto page = std::make_shared<KSOnlinePage>(frame);
    auto background = ImageView::create("home_screen/homescreenbg.jpg");
    background->setBackgroundColor(Color::clear());
    page->addSubview(background);
    page->addSubview(ImageView::create("online/board.png"));
    auto title = ImageView::create("online/title.png");
    title->setFrame(kTitleFrame);
    page->addSubview(title);
    page->back_ = ImageView::create("home_screen/back.png");
    page->back_->setFrame(kBackArea);
    page->addSubview(page->back_);

    page->hostButton_ = ImageView::create("online/host.png");
    page->hostButton_->setFrame(kHostArea);
    page->addSubview(page->hostButton_);
    page->hint_ = page->label(kHintFrame, 11, kQuiet);
    page->hint_->setText("A friend elsewhere joins you");
    page->roomCaption_ = page->label(kRoomCaptionFrame, 11, kQuiet);
    page->roomCaption_->setText("Room code");
    page->room_ = page->label(kRoomFrame, 28, kTitle);
    page->room_->setOutlineColor(kInk);
    page->room_->setOutlineWidth(1.4f);
    for (size_t i = 0; i < kAddressesShown; ++i)
        page->addresses_.push_back(page->label(Rect(30, kAddressesTop + kAddressStep * i, 156, 16), 11, kWords));

    page->textBox_ = ImageView::create("online/textbox.png");
    page->textBox_->setFrame(kBoxArea);
    page->addSubview(page->textBox_);
    // The box's words start a little inside its pale field.
    const Rect inside(kBoxArea.x() + 9, kBoxArea.y() + 5, kBoxArea.width() - 18, kBoxArea.height() - 10);
    page->placeholder_ = page->label(inside, 11, kQuiet);
    page->placeholder_->setText("address or room code");
    page->placeholder_->setTextAlignment(platform::TextAlignment::Left);
    page->typed_ = page->label(inside, 12, kInk);
    page->typed_->setTextAlignment(platform::TextAlignment::Left);
    page->joinButton_ = ImageView::create("online/join.png");
    page->joinButton_->setFrame(kJoinArea);
    page->addSubview(page->joinButton_);

    for (size_t i = 0; i < kGamesShown; ++i) {
        auto row = ImageView::create("online/game.png");
        row->setFrame(gameArea(i));
        page->addSubview(row);
        page->gameRows_.push_back(row);
        const Rect r = gameArea(i);
        // The machine's name after the row's mast, its address before the row's arrow.
        auto name = page->label(Rect(r.x() + 24, r.y(), 96, r.height()), 11, kWords);
        name->setTextAlignment(platform::TextAlignment::Left);
        page->gameNames_.push_back(name);
        auto address = page->label(Rect(r.x() + 122, r.y(), 88, r.height()), 11, kWords);
        address->setTextAlignment(platform::TextAlignment::Right);
        page->gameAddresses_.push_back(address);
    }
    page->noGames_ = page->label(gameArea(0), 11, kQuiet);
    page->noGames_->setText("None found yet");
    // A browser's page hears no local network and cannot be joined directly: a room code is the way in.
    if (!net::localGamesHeard()) {
        page->noGames_->setText("A page joins by room code");
        page->placeholder_->setText("room code");
        page->hint_->setText("A friend joins by the room code");
    }

    page->status_ = page->label(kStatusFrame, 13, kOnDark);
    page->messageLine_ = page->label(kMessageFrame, 12, kWarning);
    for (const auto& line : {page->status_, page->messageLine_}) {
        line->setOutlineColor(kInk);
        line->setOutlineWidth(1.4f);
    }

    // The games nearby are listed for as long as the page lives; the browser says when its list changed.
    // A headless run (a script, a test) listens to no network it was not told to, as it announces nothing.
    if (gBrowse) page->browser_ = gBrowse();
    else if (!platform::commandLine().headless) page->browser_ = net::browseGames();
    if (page->browser_) {
        page->browser_->onChange = [weak = std::weak_ptr<KSOnlinePage>(page)] {
            if (auto p = weak.lock()) {
                p->refresh();
                KSMenus::refresh();
            }
        };
    }
    page->refresh();
    return page;
}

std::shared_ptr<Label> KSOnlinePage::label(Rect frame, float size, Color colour) {
    auto view = Label::create(frame);
    view->setFont(kFont, size);
    view->setTextColor(colour);
    view->setTextAlignment(platform::TextAlignment::Center);
    view->setBackgroundColor(Color::clear());
    addSubview(view);
    return view;
}

void KSOnlinePage::setBrowse(Browse browse) { gBrowse = std::move(browse); }
void KSOnlinePage::setBegin(Begin begin) { gBegin = std::move(begin); }

std::shared_ptr<KSOnlinePage> KSOnlinePage::shown() {
    auto home = KSHomeScreen::sharedInstance();
    return home ? home->onlinePage() : nullptr;
}

void KSOnlinePage::present(const std::string& message) {
    auto home = KSHomeScreen::sharedInstance();
    if (!home || !KestrinAppDelegate::shared().rootView()) return;
    home->takeBackControl();
    auto page = home->showOnlinePage();
    if (!page) return;
    page->setMessage(message);
    KSMenus::refresh();
}

void KSOnlinePage::setMessage(const std::string& message) {
    message_ = message;
    if (messageLine_) messageLine_->setText(message);
}

void KSOnlinePage::close() {
    browser_.reset();
    if (auto session = watched_.lock()) session->onChange = nullptr;
    watched_.reset();
    closePicker();
}

// ---- what shows

void KSOnlinePage::watchSession() {
    auto session = KSOnlineSession::current();
    if (session == watched_.lock()) return;
    watched_ = session;
    if (!session) return;
    session->onChange = [weak = weak_from_this()] {
        if (auto view = weak.lock()) {
            auto page = std::static_pointer_cast<KSOnlinePage>(view);
            page->refresh();
            KSMenus::refresh();
        }
    };
}

void KSOnlinePage::refresh() {
    watchSession();
    auto session = KSOnlineSession::current();
    const bool hosting = session && session->role() == KSOnlineSession::Role::Host;

    hostButton_->setImage(session ? "online/cancel.png" : "online/host.png");
    hint_->setHidden(hosting);
    const std::optional<std::string> room = hosting ? session->room() : std::nullopt;
    room_->setText(room.value_or(""));
    const std::vector<std::string> where = hosting ? session->hostAddresses() : std::vector<std::string>{};
    for (size_t i = 0; i < addresses_.size(); ++i) addresses_[i]->setText(i < where.size() ? where[i] : "");
    // The card heads what a friend types: the room code, big, or else this machine's addresses, which then take
    // the code's place.
    roomCaption_->setHidden(!room && where.empty());
    roomCaption_->setText(room ? "Room code" : "A friend types one of these");
    for (size_t i = 0; i < addresses_.size(); ++i) {
        const float top = room ? kAddressesTop : kRoomFrame.y() + 2;
        addresses_[i]->setFrame(Rect(30, top + kAddressStep * i, 156, 16));
    }
    status_->setText(session ? session->statusText() : "");

    showBox();

    games_ = browser_ ? browser_->games() : std::vector<net::LanGame>{};
    for (size_t i = 0; i < gameRows_.size(); ++i) {
        const bool listed = i < games_.size();
        gameRows_[i]->setHidden(!listed);
        gameNames_[i]->setHidden(!listed);
        gameAddresses_[i]->setHidden(!listed);
        if (!listed) continue;
        // A long machine name gives way to the address, which is what tells two machines apart for certain.
        std::string name = games_[i].name;
        if (name.size() > kGameNameShows) name = name.substr(0, kGameNameShows - 3) + "...";
        gameNames_[i]->setText(name);
        gameAddresses_[i]->setText(games_[i].address);
    }
    noGames_->setHidden(!games_.empty());

    focus_.setItems(focusItems());
}

void KSOnlinePage::showBox() {
    placeholder_->setHidden(!text_.empty());
    // While the keys type into it, a bar at the end shows where the next character goes. The box shows the end
    // of a text too long for it, where the typing is, as a text field scrolls.
    std::string shown = text_;
    if (shown.size() > kBoxShows) shown = "..." + shown.substr(shown.size() - (kBoxShows - 3));
    typed_->setText(shown + (isTyping() ? "|" : ""));
}

std::vector<KSFocusItem> KSOnlinePage::focusItems() const {
    std::vector<KSFocusItem> items;
    auto add = [&](const std::string& name, Rect area) {
        items.push_back({name, Rect(convertPointToView(area.origin, nullptr), area.size),
                         convertPointToView(area.center(), nullptr)});
    };
    add(KSOnlineSession::current() ? "cancel" : "host", kHostArea);
    add("address", kBoxArea);
    add("join", kJoinArea);
    for (size_t i = 0; i < games_.size() && i < kGamesShown; ++i) add(gameName(i), gameArea(i));
    add("back", kBackArea);
    return items;
}

std::string KSOnlinePage::stateJson() {
    auto page = shown();
    if (!page) return "null";
    std::string json = "{\"message\":" + platform::jsonString(page->message_) +
                       ",\"text\":" + platform::jsonString(page->text_) + ",\"games\":[";
    for (size_t i = 0; i < page->games_.size(); ++i) {
        const net::LanGame& g = page->games_[i];
        json += std::string(i ? "," : "") + "{\"name\":" + platform::jsonString(g.name) + ",\"address\":" +
                platform::jsonString(g.address) + ",\"port\":" + std::to_string(g.port) + "}";
    }
    auto session = KSOnlineSession::current();
    json += "],\"status\":" + (session ? platform::jsonString(session->statusText()) : std::string("null"));
    json += std::string(",\"picker\":") + (page->picker_ ? "true" : "false") + "}";
    return json;
}

// ---- typing

bool KSOnlinePage::isTyping() const {
    const KSFocusItem* item = focus_.focused();
    return !picker_ && item && item->name == "address";
}

bool KSOnlinePage::type(const std::string& utf8) {
    if (!isTyping()) return false;
    for (unsigned char c : utf8) {
        if (printable(c) && text_.size() < kLongestText) text_ += static_cast<char>(c);
    }
    refresh();
    return true;
}

bool KSOnlinePage::edit(Edit edit) {
    if (!isTyping()) return false;
    switch (edit) {
        case Edit::Erase:
            if (!text_.empty()) text_.pop_back();
            break;
        case Edit::Enter: join(); break;
        case Edit::Leave:
            // The keys took the focus out of the box, so it shows where it went.
            focus_.focus("join");
            KSMenuFocus::setShown(true);
            break;
    }
    refresh();
    KSMenus::refresh();
    return true;
}

// ---- taps

Point KSOnlinePage::backPoint() const {
    // Beside the picker's board a tap closes it, and the Back board lies beside it.
    return convertPointToView(kBackArea.center(), nullptr);
}

void KSOnlinePage::touched(Point p) {
    if (picker_) {
        pickerTouched(p);
        refresh();
        return;
    }
    if (platform::rectContainsPoint(kBackArea, p)) {
        focus_.focus("back");
        goBack();
        return;
    }
    if (platform::rectContainsPoint(kHostArea, p)) {
        if (KSOnlineSession::current()) {
            focus_.focus("host");
            leaveSession();
        } else {
            host();
        }
    } else if (platform::rectContainsPoint(kBoxArea, p)) {
        // A controller cannot type: its A on the box opens the letter picker. A finger or the mouse puts the
        // keys' typing into the box, and a second tap on it opens the picker, for a screen without keys.
        const bool focusedAlready = isTyping();
        focus_.focus("address");
        if (platform::lastInputDevice() == platform::InputDevice::Pad || focusedAlready) openPicker();
    } else if (platform::rectContainsPoint(kJoinArea, p)) {
        focus_.focus("join");
        join();
    } else {
        for (size_t i = 0; i < games_.size() && i < kGamesShown; ++i) {
            if (!platform::rectContainsPoint(gameArea(i), p)) continue;
            focus_.focus(gameName(i));
            joinGame(i);
            break;
        }
    }
    refresh();
}

void KSOnlinePage::pickerTouched(Point p) {
    const Rect frame = picker_->frame();
    if (!platform::rectContainsPoint(frame, p)) {
        closePicker();
        return;
    }
    const auto key = KSLetterPicker::keyAt(Point{p.x - frame.x(), p.y - frame.y()});
    if (!key) return;
    picker_->focus_.focus(key->name);
    switch (key->kind) {
        case KSLetterPicker::Key::Kind::Character:
            if (text_.size() < kLongestText) text_ += key->character;
            break;
        case KSLetterPicker::Key::Kind::Erase:
            if (!text_.empty()) text_.pop_back();
            break;
        case KSLetterPicker::Key::Kind::Done:
            closePicker();
            // Done with the picker, the next step is Join.
            focus_.focus("join");
            KSMenus::refresh();
            break;
    }
}

void KSOnlinePage::openPicker() {
    if (picker_) return;
    picker_ = KSLetterPicker::create();
    addSubview(picker_);
    picker_->focus_.setItems(picker_->focusItems());
    KSMenus::refresh();
}

void KSOnlinePage::closePicker() {
    if (!picker_) return;
    picker_->removeFromSuperview();
    picker_.reset();
    // The focus goes back to the box the picker typed into.
    focus_.focus("address");
    KSMenus::refresh();
}

// ---- what the buttons do

void KSOnlinePage::start(const KSOnlineSession::Plan& plan) {
    std::string error;
    auto session = gBegin ? gBegin(plan, error) : KSOnlineSession::begin(plan, error);
    if (!session) {
        setMessage(error);
        return;
    }
    setMessage("");
    focus_.focus("cancel");
    watchSession();
}

void KSOnlinePage::host() {
    KSOnlineSession::Plan plan;
    plan.role = KSOnlineSession::Role::Host;
    plan.port = net::kDefaultPort;
    if (auto url = relayUrl()) {
        plan.relay = url;
        plan.room = "new";
    }
    start(plan);
}

void KSOnlinePage::join() {
    KSOnlineSession::Plan plan;
    plan.role = KSOnlineSession::Role::Guest;
    const auto relay = relayUrl();
    const auto code = relay ? net::normaliseRoomCode(text_) : std::nullopt;
    if (code) {
        plan.relay = relay;
        plan.room = *code;
    } else if (auto endpoint = net::parseEndpoint(text_)) {
        plan.join = endpoint;
    } else {
        setMessage(kTypeHint);
        return;
    }
    start(plan);
}

void KSOnlinePage::joinGame(size_t index) {
    if (index >= games_.size()) return;
    KSOnlineSession::Plan plan;
    plan.role = KSOnlineSession::Role::Guest;
    plan.join = net::Endpoint{games_[index].address, games_[index].port};
    start(plan);
}

void KSOnlinePage::leaveSession() {
    if (!KSOnlineSession::current()) return;
    if (auto session = watched_.lock()) session->onChange = nullptr;
    watched_.reset();
    KSOnlineSession::leave();
}

void KSOnlinePage::goBack() {
    // Leaving the page gives up a game that waits for a friend: nobody would see the friend arrive.
    leaveSession();
    if (auto home = KSHomeScreen::sharedInstance()) home->leaveOnlinePage();
}
