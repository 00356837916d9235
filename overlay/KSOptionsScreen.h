#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ImageView.h"
#include "platform/View.h"
#include "shell/KSMenuFocus.h"

class KSPlayer;

// The options overlay of a match: the effects volume (slider and on/off tick), bow or crossbow and the colour of
// the figure whose turn it is, and the ways out (home, close). It gets its touches from the match view.
class KSOptionsScreen : public platform::View {
public:
    // Builds the overlay and makes it the shared options screen.
    static std::shared_ptr<KSOptionsScreen> create(platform::Rect frame);
    explicit KSOptionsScreen(platform::Rect frame);

    // The newest overlay (held weakly), or null.
    static std::shared_ptr<KSOptionsScreen> optionsScreen();

    void show();
    void setPlayerColor(const std::string& color, bool tellPlayer);
    void updatePlayerColor(const std::string& color);

    // The match hands its touches over with these while the overlay is up.
    void optionsTouchesBegan(const platform::TouchSet& touches);
    void optionsTouchesMoved(const platform::TouchSet& touches);
    void optionsTouchesEnded(const platform::TouchSet& touches);
    // The touch that held the knob is over without ending here (the system took it away, or the overlay had
    // gone before it lifted): the knob stays where it is and a later drag no longer moves it. The volume it was
    // left at is kept (KSSettings).
    void letGoOfKnob();

    float sfxvolume() const { return sfxvolume_; }
    void setSfxvolume(float v) { sfxvolume_ = v; }
    bool isSoundOn() const;  // the sound tick is shown
    // Shows the game's sound switch (KSSoundManager) on the tick, and sets the effects volume from it: nothing
    // when off, the knob's place when on.
    void followSoundSwitch();

    // What the keys' focus rests on, in screen points: the slider, the boxes, the swatches and the two buttons.
    std::vector<KSFocusItem> focusItems() const;
    // Moves the knob by `step` of the slider's travel, within the track, as a drag to that place would: the
    // knob, the volume and the sounds' volume.
    void stepVolume(double step);
    // Keeps the knob's volume, and a player's bow and colour, in the settings.
    void keepVolume();
    void keepChoice(const KSPlayer& player);
    KSMenuFocus focus_{"volume"};

    std::shared_ptr<platform::View> titles_;
    std::shared_ptr<platform::ImageView> blurred_;
    std::shared_ptr<platform::ImageView> soundfx_slider_knob_;
    std::shared_ptr<platform::View> target_;  // the view being dragged (only ever the knob)
    float sfxvolume_ = 1.0f;
    std::shared_ptr<platform::ImageView> soundfx_check_;
    std::shared_ptr<platform::ImageView> bow_check_;
    std::shared_ptr<platform::ImageView> crossbow_check_;
    std::map<std::string, std::shared_ptr<platform::ImageView>> players_;  // colour name to swatch
};
