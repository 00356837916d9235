/*
 * Reports the game's state at one moment as a single JSON object. stateLineJson looks up the root
 * view, home screen, match, options screen and current player first, then feeds its keys in a
 * fixed order to JsonWriter, which places the punctuation. What is absent becomes null or an empty
 * array, so the top-level keys are the same on every screen. The writer does not check nesting:
 * each begin call needs its matching end call, and inside an object a key must come before each
 * value.
 */
#include "shell/StateLine.h"

#include <cmath>
#include <cstdio>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "online/KSOnlinePage.h"
#include "online/KSOnlineSession.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Format.h"
#include "platform/Label.h"
#include "platform/Pads.h"
#include "platform/RunLoop.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"
#include "shell/KSMenus.h"
#include "shell/KestrinAppDelegate.h"
#include "sound/KSSoundManager.h"

namespace {

// Just enough JSON for the state line: keys in the order they are written, commas placed by the writer.
class JsonWriter {
public:
    std::string str() const { return out_; }

    // value() runs before the brace, because the object may itself be an element or a keyed value
    // that needs a comma decision first.
    void beginObject() { value(); out_ += '{'; first_ = true; }
    // Clearing first_ here lets one flag serve all depths: the container just closed was an
    // element of the outer one, so whatever follows it needs a comma, even if the closed one was
    // empty.
    void endObject() { out_ += '}'; first_ = false; }
    void beginArray() { value(); out_ += '['; first_ = true; }
    void endArray() { out_ += ']'; first_ = false; }
    void key(const std::string& k) {
        value();
        string(k);
        out_ += ':';
        // Keeps the value that follows from getting a comma between the colon and itself.
        afterKey_ = true;
    }

    void number(double v) {
        value();
        // JSON has no infinities or NaN; a value that is not a number reads as missing.
        if (!std::isfinite(v)) {
            out_ += "null";
            return;
        }
        char buf[32];
        // Six significant digits: 1234.567 becomes 1234.57, and 1234567 becomes 1.23457e+06.
        std::snprintf(buf, sizeof buf, "%.6g", v);
        out_ += buf;
    }
    void integer(long long v) {
        value();
        out_ += std::to_string(v);
    }
    void boolean(bool b) {
        value();
        out_ += b ? "true" : "false";
    }
    // A value that is JSON already (the online side's objects).
    void raw(const std::string& json) {
        // The text goes in unescaped and unchecked, so it must be one complete JSON value; an
        // empty string would leave a key without a value.
        value();
        out_ += json;
    }
    void null() {
        value();
        out_ += "null";
    }
    void text(const std::string& s) {
        value();
        string(s);
    }
    void point(platform::Point p) {
        beginArray();
        number(p.x);
        number(p.y);
        endArray();
    }
    void rect(const platform::Rect& r) {
        beginArray();
        number(r.x());
        number(r.y());
        number(r.width());
        number(r.height());
        endArray();
    }

private:
    // Called before every value or key: separates it from the previous one unless it follows a key.
    void value() {
        // first_ needs no change here, as key() has already been through this function and cleared
        // it.
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        // For example, beginObject, key a, integer 1, key b, null gives {"a":1,"b":null}: no comma
        // after the brace or the colons, one before "b".
        if (!first_ && !out_.empty()) out_ += ',';
        first_ = false;
    }

    void string(const std::string& s) { out_ += platform::jsonString(s); }

    std::string out_;
    bool first_ = true;
    bool afterKey_ = false;
};

// The match on screen: the one in the root view (currentGame may still name a finished match).
std::shared_ptr<KSGameView> matchOnScreen(const std::shared_ptr<platform::View>& root) {
    // The root view is null until the launch step has made it.
    if (!root) return nullptr;
    for (const auto& view : root->subviews()) {
        if (auto match = std::dynamic_pointer_cast<KSGameView>(view)) return match;
    }
    return nullptr;
}

}  // namespace

std::string stateLineJson() {
    auto root = KestrinAppDelegate::shared().rootView();
    auto home = KSHomeScreen::sharedInstance();
    auto match = matchOnScreen(root);
    auto options = KSOptionsScreen::optionsScreen();
    auto current = KSPlayer::currentPlayer();

    JsonWriter j;
    j.beginObject();
    j.key("time");
    j.number(platform::RunLoop::main().now());

    j.key("screen");
    // The order decides: a match in the root view wins, and the online page is tested before the
    // home screen, which can still be in the root view beneath it.
    if (match) {
        j.text("match");
    } else if (KSOnlinePage::shown()) {
        j.text("online");
    } else if (home && root && home->superview() == root.get()) {
        j.text(home->aboutscreen_ && !home->aboutscreen_->isHidden() ? "about" : "home");
    } else {
        j.null();
    }

    j.key("mode");
    if (match) j.text(match->mode()); else j.null();

    j.key("currentPlayer");
    if (current) j.integer(current->playerId()); else j.null();

    j.key("flyCount");
    j.number(KSArrow::flyCount());

    // Pairs each key with the const getter that answers it, so a further yes-or-no state of the
    // match needs just one more entry.
    const std::pair<const char*, bool (KSGameView::*)() const> flags[] = {
        {"gameOver", &KSGameView::isGameOver}, {"paused", &KSGameView::isPaused},
        {"options", &KSGameView::isOptions}, {"opponentsMove", &KSGameView::isOpponentsMove},
        {"againstComp", &KSGameView::isAgainstComp}};
    for (const auto& [name, flag] : flags) {
        j.key(name);
        // The match is dereferenced first because shared_ptr has no ->* operator.
        if (match) j.boolean(((*match).*flag)()); else j.null();
    }

    j.key("camera");
    if (match && match->gameView_) j.point(match->gameView_->frame().origin); else j.null();

    j.key("clock");
    if (match && match->time_) j.text(match->time_->text()); else j.null();

    j.key("healthVisible");
    if (match && match->healthView_) j.boolean(!match->healthView_->isHidden()); else j.null();

    j.key("healthBars");
    // Both bars must exist, or the key is null; the red width comes first, so widths of 182 and 91
    // read [182,91].
    if (match && match->redHealthBar_ && match->blueHealthBar_) {
        j.beginArray();
        j.number(match->redHealthBar_->frame().width());
        j.number(match->blueHealthBar_->frame().width());
        j.endArray();
    } else {
        j.null();
    }

    j.key("sfxvolume");
    if (options) j.number(options->sfxvolume()); else j.null();
    // The sound switch outlives the matches and their overlays: it is there on the home screen too.
    j.key("soundOn");
    j.boolean(KSSoundManager::isSoundOn());

    j.key("timer");
    if (match) j.integer(match->timer()); else j.null();

    j.key("players");
    j.beginArray();
    // Players come from KSPlayer and not from the match, so this list does not depend on a match
    // being on screen.
    for (const auto& player : KSPlayer::players()) {
        j.beginObject();
        j.key("id");
        j.integer(player->playerId());
        j.key("color");
        j.text(player->color());
        j.key("bowType");
        j.text(player->bowType());
        j.key("health");
        j.number(player->health());
        j.key("power");
        j.number(player->power());
        j.key("angle");
        j.number(player->angle());
        j.key("frame");
        j.rect(player->frame());
        j.endObject();
    }
    j.endArray();

    j.key("arrows");
    j.beginArray();
    if (match && match->arrows_) {
        for (const auto& view : match->arrows_->subviews()) {
            auto arrow = std::dynamic_pointer_cast<KSArrow>(view);
            // Children of the arrows view that are not KSArrow objects are passed over.
            if (!arrow) continue;
            platform::Point p = arrow->trackedPoint();
            j.beginObject();
            j.key("x");
            j.number(p.x);
            j.key("y");
            j.number(p.y);
            j.key("flying");
            j.boolean(arrow->isFlying());
            j.endObject();
        }
    }
    j.endArray();

    j.key("targets");
    j.beginArray();
    if (match) {
        for (const auto& weak : match->targets()) {
            // Targets are held weakly; one that is gone is left out, so a position in this array
            // need not equal its position in targets().
            if (auto target = weak.lock()) j.rect(target->hitRect());
        }
    }
    j.endArray();

    // The menu item the highlight shows, while it shows.
    j.key("focus");
    if (auto name = KSMenus::focusedName()) j.text(*name); else j.null();

    j.key("pads");
    j.beginArray();
    for (const platform::PadInfo& pad : platform::connectedPads()) {
        j.beginObject();
        j.key("pad");
        j.integer(pad.number);
        j.key("player");
        // A connected pad may have no player assigned, which reads as null.
        if (pad.player) j.integer(*pad.player); else j.null();
        j.endObject();
    }
    j.endArray();

    // The computer's level, in a match against the computer.
    j.key("computer");
    if (match && match->isAgainstComp()) j.text(computerLevelName(match->computerLevel())); else j.null();

    // The online session (role, peer, room, agreed digests, version), and the online page while it shows.
    j.key("online");
    if (auto session = KSOnlineSession::latest()) j.raw(session->stateJson()); else j.null();
    j.key("onlinePage");
    // Written without a test for an open page, so stateJson() has to return valid JSON in either
    // case.
    j.raw(KSOnlinePage::stateJson());

    j.endObject();
    return j.str();
}
