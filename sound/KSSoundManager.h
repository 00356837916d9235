#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/AudioPlayer.h"

// The table of the game's six sounds, loaded once at launch and played by id at the effects volume.
class KSSoundManager {
public:
    KSSoundManager() = delete;

    static void init();
    static void addSound(const std::string& soundId,
                         platform::AudioPlayer::Keeping keeping = platform::AudioPlayer::Keeping::whole);
    static void playSoundWithId(const std::string& soundId);
    static void volumeChanged();
    static void stopAllSounds();

    // Sound on or off: the one switch that M and the options overlay's sound tick both turn. It outlives the
    // matches, so sound turned off on the home screen is still off, and its tick still clear, in the next match.
    // Turning it sets the overlay's tick and effects volume and applies that volume to every sound at once.
    static bool isSoundOn();
    static void setSoundOn(bool on);
    static void toggleSound();

    // The current effects volume: the shared options screen's, or 0 when there is none.
    static float effectsVolume();
    static const std::map<std::string, std::shared_ptr<platform::AudioPlayer>>& sounds();
    // Empties the table and turns the sound back on, as at launch.
    static void clearForTests();
};
