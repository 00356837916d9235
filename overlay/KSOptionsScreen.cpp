#include "overlay/KSOptionsScreen.h"

#include <algorithm>
#include <cmath>

#include "match/KSGameView.h"
#include "online/KSOnlineSession.h"
#include "platform/Log.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"
#include "shell/KSSettings.h"
#include "sound/KSSoundManager.h"

using platform::ImageView;
using platform::Point;
using platform::Rect;

namespace {

// The match owns its overlay; this only names the newest one, for the sound manager's volume.
std::weak_ptr<KSOptionsScreen> sharedOptionsScreen;

// The knob's left edge travels between these two values; the volume is its place along the track.
constexpr double kKnobMinX = 81;
constexpr double kKnobMaxX = 411;
constexpr double kKnobTravel = kKnobMaxX - kKnobMinX;

const Rect kHomeArea(15, 275, 95, 25);
// Taller than what is left of the screen below y 275: the bottom strip of the screen, right of x 325,
// closes the overlay all the way down, while the home area ends at y 300.
const Rect kCloseArea(325, 275, 95, 135);

std::shared_ptr<ImageView> pictureAt(const std::string& path, float x, float y) {
    auto view = ImageView::create(path);
    Rect f = view->frame();
    view->setFrame(Rect(x, y, f.width(), f.height()));
    return view;
}

// Titles are centred on x 239 rather than on the screen's middle, as the panel art expects.
float centredLeft(float width) {
    return static_cast<float>(width * -0.5 + 240.0 - 1.0);
}

std::shared_ptr<ImageView> centredPictureAt(const std::string& path, float y) {
    auto view = ImageView::create(path);
    Rect f = view->frame();
    view->setFrame(Rect(centredLeft(f.width()), y, f.width(), f.height()));
    return view;
}

float volumeForKnob(double knobX) {
    return static_cast<float>((knobX - kKnobMinX) / kKnobTravel);
}

}  // namespace

KSOptionsScreen::KSOptionsScreen(Rect frame) : View(frame) {}

std::shared_ptr<KSOptionsScreen> KSOptionsScreen::create(Rect frame) {
    auto screen = std::make_shared<KSOptionsScreen>(frame);
    sharedOptionsScreen = screen;

    screen->blurred_ = pictureAt("options/blurred_background_image.png", 0, 0);
    screen->addSubview(screen->blurred_);
    screen->setBackgroundColor(platform::Color::clear());
    screen->addSubview(pictureAt("options/boundingbox.png", 0, 0));

    screen->titles_ = platform::View::create(Rect(0, 0, 480, 320));
    screen->titles_->addSubview(centredPictureAt("options/soundfx.png", 25));
    screen->titles_->addSubview(pictureAt("options/bow_type.png", 39, 124));
    screen->titles_->addSubview(pictureAt("options/bow.png", 217, 124));
    screen->titles_->addSubview(pictureAt("options/crossbow.png", 342, 124));
    screen->titles_->addSubview(centredPictureAt("options/color.png", 197));

    screen->addSubview(pictureAt("options/checkbox.png", 38, 55));
    screen->addSubview(pictureAt("options/checkbox.png", 182, 122));
    screen->addSubview(pictureAt("options/checkbox.png", 310, 122));

    screen->soundfx_check_ = pictureAt("options/tick.png", 38, 55);
    screen->bow_check_ = pictureAt("options/tick.png", 182, 122);
    screen->crossbow_check_ = pictureAt("options/tick.png", 310, 122);
    screen->crossbow_check_->setHidden(true);
    screen->addSubview(screen->soundfx_check_);
    screen->addSubview(screen->bow_check_);
    screen->addSubview(screen->crossbow_check_);

    screen->addSubview(pictureAt("options/slider.png", 81, 64));
    // The knob stands where the player last left it, in this run or a run before (full volume at first).
    const double kept = std::clamp(static_cast<double>(KSSettings::current().sfxVolume), 0.0, 1.0);
    const float knobX = std::isfinite(kept) ? static_cast<float>(kKnobMinX + kept * kKnobTravel) : static_cast<float>(kKnobMaxX);
    screen->soundfx_slider_knob_ = pictureAt("options/knob.png", knobX, 58);
    screen->addSubview(screen->soundfx_slider_knob_);

    const struct {
        const char* color;
        float x;
    } swatches[] = {{"black", 41}, {"blue", 124}, {"brown", 207}, {"green", 288}, {"red", 370}};
    for (const auto& s : swatches) {
        bool on = std::string(s.color) == "red";
        auto swatch = pictureAt(platform::format("options/%@_%@.png", std::string(s.color), std::string(on ? "on" : "off")), s.x, 230);
        screen->addSubview(swatch);
        screen->players_[s.color] = swatch;
    }

    // The knob's volume, with the sound as the game's switch has it: a match started with the sound off shows it
    // off.
    screen->followSoundSwitch();
    screen->addSubview(screen->titles_);
    return screen;
}

std::shared_ptr<KSOptionsScreen> KSOptionsScreen::optionsScreen() {
    return sharedOptionsScreen.lock();
}

bool KSOptionsScreen::isSoundOn() const {
    return soundfx_check_ && !soundfx_check_->isHidden();
}

void KSOptionsScreen::followSoundSwitch() {
    const bool on = KSSoundManager::isSoundOn();
    soundfx_check_->setHidden(!on);
    if (!on) {
        sfxvolume_ = 0.0f;
    } else {
        double knobX = std::min(std::max(static_cast<double>(soundfx_slider_knob_->frame().x()), kKnobMinX), kKnobMaxX);
        sfxvolume_ = volumeForKnob(knobX);
    }
}

void KSOptionsScreen::show() {
    blurred_->setAlpha(0);
    View::beginAnimations("backgroundImageFade");
    View::setAnimationDuration(0.2);
    blurred_->setAlpha(1);
    View::commitAnimations();
    if (auto player = KSGameView::optionsFigure()) {
        // Each figure has its own bow: the ticks show the one the figure whose turn it is holds, so that a tap on
        // a box always swaps that figure's choice.
        const bool crossbow = player->bowType() == "crossbow";
        bow_check_->setHidden(crossbow);
        crossbow_check_->setHidden(!crossbow);
        updatePlayerColor(player->color());
    }
}

void KSOptionsScreen::updatePlayerColor(const std::string& color) {
    setPlayerColor(color, false);
}

// The flag is kept for its callers' sake: the figure is told in both cases, so opening the overlay
// re-sends the figure its own colour.
void KSOptionsScreen::setPlayerColor(const std::string& color, bool /*tellPlayer*/) {
    for (auto& [name, swatch] : players_) {
        bool on = name == color;
        swatch->setImage(platform::format("options/%@_%@.png", name, std::string(on ? "on" : "off")));
        if (on) {
            if (auto player = KSGameView::optionsFigure()) {
                player->setColor(name);
                player->updateColor();
            }
        }
    }
}

std::vector<KSFocusItem> KSOptionsScreen::focusItems() const {
    auto item = [this](const std::string& name, Rect frame, Point tap) {
        return KSFocusItem{name, Rect(convertPointToView(frame.origin, nullptr), frame.size), convertPointToView(tap, nullptr)};
    };
    std::vector<KSFocusItem> items;
    // The slider is ringed whole, track and knob; activating it touches the knob, which moves nothing.
    const Rect knob = soundfx_slider_knob_->frame();
    const Rect slider(static_cast<float>(kKnobMinX), knob.y(), static_cast<float>(kKnobTravel) + knob.width(), knob.height());
    items.push_back(item("volume", slider, knob.center()));
    items.push_back(item("sound", soundfx_check_->frame(), soundfx_check_->frame().center()));
    items.push_back(item("bow", bow_check_->frame(), bow_check_->frame().center()));
    items.push_back(item("crossbow", crossbow_check_->frame(), crossbow_check_->frame().center()));
    for (const char* colour : {"red", "blue", "black", "brown", "green"}) {
        const auto found = players_.find(colour);
        if (found == players_.end()) continue;
        // The ring goes round the chip the swatch's picture draws, inside its frame's margins.
        const Rect swatch = found->second->frame();
        const Rect chip(swatch.x() + 3, swatch.y() + 3, swatch.width() - 6, swatch.height() - 7);
        items.push_back(item(colour, chip, swatch.center()));
    }
    // The buttons as the panel draws them; the close area reaches further down, past the screen.
    items.push_back(item("home", kHomeArea, kHomeArea.center()));
    const Rect closeButton(kCloseArea.x(), kCloseArea.y(), kHomeArea.width(), kHomeArea.height());
    items.push_back(item("close", closeButton, closeButton.center()));
    return items;
}

void KSOptionsScreen::letGoOfKnob() {
    if (!target_) return;
    target_.reset();
    keepVolume();
}

void KSOptionsScreen::keepVolume() {
    const double knobX = std::min(std::max(static_cast<double>(soundfx_slider_knob_->frame().x()), kKnobMinX), kKnobMaxX);
    // The knob's place, whether the sound is on or not: turned on again in a later run, it plays at that volume.
    KSSettings::current().sfxVolume = volumeForKnob(knobX);
    KSSettings::save();
}

void KSOptionsScreen::stepVolume(double step) {
    const Rect f = soundfx_slider_knob_->frame();
    const double knobX = std::min(std::max(static_cast<double>(f.x()), kKnobMinX), kKnobMaxX);
    // To a ten-thousandth, so that the float knob's rounding never adds up over many small steps (a hundred
    // hundredths from the top end at 0, not just above it), and a place between steps keeps its offset.
    const double place = std::clamp(std::round(((knobX - kKnobMinX) / kKnobTravel + step) * 1e4) / 1e4, 0.0, 1.0);
    const float x = static_cast<float>(kKnobMinX + place * kKnobTravel);
    sfxvolume_ = soundfx_check_->isHidden() ? 0.0f : volumeForKnob(x);
    KSSoundManager::volumeChanged();
    soundfx_slider_knob_->setFrame(Rect(x, f.y(), f.width(), f.height()));
    keepVolume();
}

void KSOptionsScreen::optionsTouchesBegan(const platform::TouchSet& touches) {
    if (touches.empty()) return;
    // Going home ends the match that owns this overlay; stay alive until the remaining tests have run.
    auto keepAlive = weak_from_this().lock();
    Point p = touches.anyObject().locationInView(this);
    platform::log("touch %f,%f", p.x, p.y);

    if (platform::rectContainsPoint(kHomeArea, p)) {
        platform::log("hit!");
        // Online, home is leaving: the other side is told, and the online page comes back.
        auto game = KSGameView::currentGame();
        if (game && game->isOnline()) KSOnlineSession::leave();
        else if (auto home = KSHomeScreen::sharedInstance()) home->takeBackControl();
    }
    if (platform::rectContainsPoint(kCloseArea, p)) {
        if (auto game = KSGameView::currentGame()) game->hideOptions();
    }
    if (platform::rectContainsPoint(soundfx_slider_knob_->frame(), p)) {
        target_ = soundfx_slider_knob_;
    }
    // The tick is the game's one sound switch, the same that M turns; turning it brings this overlay, the
    // shared one, into line.
    if (platform::rectContainsPoint(soundfx_check_->frame(), p)) {
        KSSoundManager::toggleSound();
        KSSettings::current().soundOn = KSSoundManager::isSoundOn();
        KSSettings::save();
    }
    // Either box swaps the choice, the ticked one included.
    for (const auto& box : {bow_check_, crossbow_check_}) {
        if (!platform::rectContainsPoint(box->frame(), p)) continue;
        bow_check_->setHidden(!bow_check_->isHidden());
        crossbow_check_->setHidden(!crossbow_check_->isHidden());
        if (auto player = KSGameView::optionsFigure()) {
            player->setBowType(bow_check_->isHidden() ? "crossbow" : "bow");
            player->updateColor();
            keepChoice(*player);
        }
    }
    for (const auto& [name, swatch] : players_) {
        if (!platform::rectContainsPoint(swatch->frame(), p)) continue;
        setPlayerColor(name, true);
        if (auto player = KSGameView::optionsFigure()) keepChoice(*player);
    }
}

void KSOptionsScreen::keepChoice(const KSPlayer& player) {
    // Each player keeps their own bow and colour; the computer never opens the overlay, so only people choose.
    const int id = player.playerId();
    if (id < 0 || id > 1) return;
    KSSettings::current().bow[id] = player.bowType();
    KSSettings::current().color[id] = player.color();
    KSSettings::save();
    // Online, the other side sees this side's figure change too.
    auto game = KSGameView::currentGame();
    if (game && game->isOnline())
        if (auto session = KSOnlineSession::current()) session->localOptions(player.bowType(), player.color());
}

void KSOptionsScreen::optionsTouchesMoved(const platform::TouchSet& touches) {
    if (!target_ || touches.empty()) return;
    const auto& touch = touches.anyObject();
    // The step is a float, as every touch coordinate is; the knob's new place and its clamp are worked out in double.
    float dx = touch.locationInView(this).x - touch.previousLocationInView(this).x;
    Rect f = target_->frame();
    float x = static_cast<float>(std::max(kKnobMinX, std::min(kKnobMaxX, static_cast<double>(f.x()) + dx)));
    if (target_ == soundfx_slider_knob_) {
        sfxvolume_ = soundfx_check_->isHidden() ? 0.0f : volumeForKnob(x);
        KSSoundManager::volumeChanged();
    }
    target_->setFrame(Rect(x, f.y(), f.width(), f.height()));
}

void KSOptionsScreen::optionsTouchesEnded(const platform::TouchSet&) {
    // The volume is kept once the knob is let go, not at every step of the drag.
    letGoOfKnob();
    platform::log("touched");
}
