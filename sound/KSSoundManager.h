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

    // The current effects volume: the shared options screen's, or 0 when there is none.
    static float effectsVolume();
    static const std::map<std::string, std::shared_ptr<platform::AudioPlayer>>& sounds();
    static void clearForTests();
};
