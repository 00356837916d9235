#include "sound/KSSoundManager.h"

#include "overlay/KSOptionsScreen.h"
#include "platform/Bundle.h"
#include "platform/Log.h"

namespace {

// The table lives for the whole program; the players in it are never replaced.
std::map<std::string, std::shared_ptr<platform::AudioPlayer>>& table() {
    static std::map<std::string, std::shared_ptr<platform::AudioPlayer>> sounds;
    return sounds;
}

const char* const kAmbienceLoop = "light-wind-and-birds-loop";

bool soundOn = true;

}  // namespace

void KSSoundManager::init() {
    table().clear();
    addSound("AXE_SINGLE_AXE_H_HB010903");
    addSound("BowAndArrow1_SS01_20_1");
    // The ambience is a long loop: streamed from its file as it plays rather than held decoded (megabytes).
    addSound(kAmbienceLoop, platform::AudioPlayer::Keeping::streamed);
    auto loop = table().find(kAmbienceLoop);
    if (loop != table().end()) loop->second->setNumberOfLoops(-1);
    addSound("Male_Death_Grunt01");
    addSound("VB01_22_03_Grunt_Winded");
    addSound("Whoosh_Arrow_Feather.8");
}

void KSSoundManager::addSound(const std::string& soundId, platform::AudioPlayer::Keeping keeping) {
    const std::string file = soundId + ".aiff";
    auto path = platform::Bundle::pathForResource(soundId, "aiff");
    if (!path) {
        // The start-up check stops the game before this for a missing file; a sound table built on its own
        // (the tests do that) still says where it looked.
        auto looked = platform::Bundle::resolve(file);
        platform::log("sound not found: %@", looked ? *looked : file);
        return;
    }
    auto player = platform::AudioPlayer::createWithContentsOfFile(*path, keeping);
    // A file that cannot be decoded enters no player: playing its id then does nothing, like an unknown id.
    if (!player) {
        platform::log("sound cannot be decoded: %@ (%@)", *path, platform::AudioPlayer::lastError());
        return;
    }
    platform::log("sound file path: %@", *path);
    player->prepareToPlay();
    table()[soundId] = player;
}

void KSSoundManager::playSoundWithId(const std::string& soundId) {
    auto it = table().find(soundId);
    if (it == table().end() || !it->second) return;
    it->second->setVolume(effectsVolume());
    it->second->play();
}

void KSSoundManager::volumeChanged() {
    for (auto& [id, player] : table()) {
        if (player) player->setVolume(effectsVolume());
    }
}

void KSSoundManager::stopAllSounds() {
    for (auto& [id, player] : table()) {
        if (player) player->stop();
    }
}

bool KSSoundManager::isSoundOn() { return soundOn; }

void KSSoundManager::setSoundOn(bool on) {
    soundOn = on;
    // The overlay's tick shows the switch and its volume follows it; with no match there is no overlay, and the
    // next one is made showing the switch as it is then.
    if (auto options = KSOptionsScreen::optionsScreen()) options->followSoundSwitch();
    volumeChanged();
}

void KSSoundManager::toggleSound() { setSoundOn(!soundOn); }

float KSSoundManager::effectsVolume() {
    auto options = KSOptionsScreen::optionsScreen();
    return options ? options->sfxvolume() : 0.0f;
}

const std::map<std::string, std::shared_ptr<platform::AudioPlayer>>& KSSoundManager::sounds() {
    return table();
}

void KSSoundManager::clearForTests() {
    table().clear();
    soundOn = true;
}
