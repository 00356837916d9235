#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "overlay/KSOptionsScreen.h"
#include "platform/Audio.h"
#include "platform/AudioPlayer.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "sound/KSSoundManager.h"
#include "tests/support/WorldTest.h"

namespace fs = std::filesystem;

namespace {

// Kept in the order the manager loads them, because the log checks compare by position. The
// table's order differs: std::sort puts capitals before small letters, so
// light-wind-and-birds-loop moves from third to last.
const std::vector<std::string> kSoundIds = {"AXE_SINGLE_AXE_H_HB010903", "BowAndArrow1_SS01_20_1",
                                            "light-wind-and-birds-loop", "Male_Death_Grunt01",
                                            "VB01_22_03_Grunt_Winded", "Whoosh_Arrow_Feather.8"};
const char* const kLoop = "light-wind-and-birds-loop";

// Appends the low `bytes` bytes of v, highest first, the byte order AIFF uses: 22050 in 4 bytes
// becomes 00 00 56 22. `bytes` must not exceed 8, or the shift would pass the width of v.
void putBE(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A short mono 16-bit tone as an AIFF file, so these tests do not depend on the game's own recordings.
void writeTone(const fs::path& path, double seconds) {
    const uint32_t rate = 22050;
    const uint32_t frames = static_cast<uint32_t>(rate * seconds);
    std::vector<uint8_t> comm, ssnd, file;
    putBE(comm, 1, 2);       // channels
    putBE(comm, frames, 4);  // sample frames
    putBE(comm, 16, 2);      // bits a sample
    // The rate as an 80-bit extended float: 22050 = 1.xxx × 2^14.
    putBE(comm, 16383 + 14, 2);
    // This format stores its leading 1 bit, which must sit at bit 63. The highest bit of 22050 is
    // bit 14, so the shift is 49; a rate outside 16384 to 32767 would need another exponent and
    // shift.
    putBE(comm, static_cast<uint64_t>(rate) << (63 - 14), 8);
    // The sound chunk opens with an offset and a block size, both 0 here, so the samples follow
    // directly after these eight bytes.
    putBE(ssnd, 0, 4);
    putBE(ssnd, 0, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
        putBE(ssnd, static_cast<uint16_t>(s), 2);
    }
    // Counts everything after FORM and its own size field: the AIFF tag, then each chunk's 8-byte
    // header and data. Half a second has 11025 frames, giving 4 + 8 + 18 + 8 + 22058 = 22096. Both
    // chunks have even lengths, so no padding byte is needed.
    const uint32_t formSize = 4 + 8 + static_cast<uint32_t>(comm.size()) + 8 + static_cast<uint32_t>(ssnd.size());
    for (char c : std::string("FORM")) file.push_back(static_cast<uint8_t>(c));
    putBE(file, formSize, 4);
    for (char c : std::string("AIFFCOMM")) file.push_back(static_cast<uint8_t>(c));
    putBE(file, comm.size(), 4);
    file.insert(file.end(), comm.begin(), comm.end());
    for (char c : std::string("SSND")) file.push_back(static_cast<uint8_t>(c));
    putBE(file, ssnd.size(), 4);
    file.insert(file.end(), ssnd.begin(), ssnd.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// Gives each test a newly written folder with one half-second tone for each id, so a file damaged
// by one test is whole again in the next.
class SoundManager : public WorldTest {
protected:
    void SetUp() override {
        // The world opens the silent device before the log is listened to: its one line is not the manager's.
        WorldTest::SetUp();
        dir = fs::temp_directory_path() / ("kestrin-sounds-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& id : kSoundIds) writeTone(dir / (id + ".aiff"), 0.5);
        platform::Bundle::setResourceDirectory(dir.string());
    }
    void TearDown() override {
        fs::remove_all(dir);
        WorldTest::TearDown();
    }

    // Null means that the table has no entry for the id, which is how the tests recognise a sound
    // that did not load. Looking it up with find adds no entry.
    std::shared_ptr<platform::AudioPlayer> player(const std::string& id) {
        auto it = KSSoundManager::sounds().find(id);
        return it == KSSoundManager::sounds().end() ? nullptr : it->second;
    }

    fs::path dir;
};

TEST_F(SoundManager, TableHoldsTheSixSoundsAndOnlyTheAmbienceLoops) {
    KSSoundManager::init();
    std::vector<std::string> ids;
    for (const auto& [id, p] : KSSoundManager::sounds()) {
        ids.push_back(id);
        ASSERT_TRUE(p) << id;
        EXPECT_EQ(p->numberOfLoops(), id == kLoop ? -1 : 0) << id;
        EXPECT_EQ(p->isStreamed(), id == kLoop) << id << ": only the long loop is streamed from its file";
        EXPECT_FALSE(p->isPlaying()) << id;
    }
    // The table walks in its own order; what matters is that it holds exactly the six.
    auto sorted = kSoundIds;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ids, sorted);
    // One line a sound, in the order they load, each naming the file found.
    std::vector<std::string> expected;
    for (const auto& id : kSoundIds) expected.push_back("sound file path: " + (dir / (id + ".aiff")).string());
    EXPECT_EQ(log, expected);
}

TEST_F(SoundManager, PlaysAtTheOptionsVolumeReadAtEachPlay) {
    KSSoundManager::init();
    auto grunt = player("VB01_22_03_Grunt_Winded");
    ASSERT_TRUE(grunt);

    // Without an options screen the volume counts as 0, and the sound is still sent to play.
    EXPECT_EQ(KSSoundManager::effectsVolume(), 0.0f);
    KSSoundManager::playSoundWithId("VB01_22_03_Grunt_Winded");
    EXPECT_EQ(grunt->playCount(), 1);
    EXPECT_EQ(grunt->lastPlayVolume(), 0.0f);
    EXPECT_TRUE(grunt->isPlaying());

    auto options = KSOptionsScreen::create(platform::Rect(0, 0, 480, 320));
    options->setSfxvolume(0.25f);
    platform::RunLoop::main().advanceBy(1.0);  // the first play has run out
    KSSoundManager::playSoundWithId("VB01_22_03_Grunt_Winded");
    EXPECT_EQ(grunt->playCount(), 2);
    EXPECT_FLOAT_EQ(grunt->lastPlayVolume(), 0.25f);

    // The options screen belongs to its match: once that is gone the volume is 0 again.
    options.reset();
    EXPECT_EQ(KSSoundManager::effectsVolume(), 0.0f);
}

TEST_F(SoundManager, VolumeChangeReachesThePlayingLoopAtOnce) {
    KSSoundManager::init();
    auto options = KSOptionsScreen::create(platform::Rect(0, 0, 480, 320));
    KSSoundManager::playSoundWithId(kLoop);
    auto loop = player(kLoop);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->volume(), 1.0f);
    // Twenty times the length of the 0.5 s tone, so a sound without repeats would have ended long
    // before.
    platform::RunLoop::main().advanceBy(10.0);
    EXPECT_TRUE(loop->isPlaying()) << "the ambience repeats without end";

    options->setSfxvolume(0.4f);
    KSSoundManager::volumeChanged();
    EXPECT_FLOAT_EQ(loop->volume(), 0.4f);
    EXPECT_EQ(loop->playCount(), 1) << "a volume change does not restart the loop";
    // The new volume must reach the idle players too, not just the one that is playing.
    for (const auto& [id, p] : KSSoundManager::sounds()) EXPECT_FLOAT_EQ(p->volume(), 0.4f) << id;
}

TEST_F(SoundManager, TheStreamedAmbienceTakesTheSliderTheSoundSwitchAndPauseAsTheOtherSoundsDo) {
    // A device that plays (SDL's dummy one), so that the ambience is really on the mixer's music stream.
    platform::Audio::shutdown();
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string previous = old ? old : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::Audio::init(false);
    ASSERT_FALSE(platform::Audio::isSilent());
    KSSoundManager::init();
    auto options = KSOptionsScreen::create(platform::Rect(0, 0, 480, 320));
    KSSoundManager::playSoundWithId(kLoop);
    ASSERT_EQ(Mix_PlayingMusic(), 1);
    struct Case {
        const char* what;
        float slider;  // the overlay's volume set as its knob would, or below 0 for the switch turned
        bool paused;
        float volume;  // every sound's
        int music;     // what the music stream plays at
    };
    const Case cases[] = {
        {"the slider", 0.25f, false, 0.25f, MIX_MAX_VOLUME / 4},
        {"the switch off (M or the tick)", -1, false, 0.0f, 0},
        {"the switch on again, at the knob's place", -1, false, 1.0f, MIX_MAX_VOLUME},
        {"the slider", 0.5f, false, 0.5f, MIX_MAX_VOLUME / 2},
        {"the window hidden", 0.5f, true, 0.5f, MIX_MAX_VOLUME / 2},
    };
    for (const Case& c : cases) {
        if (c.slider >= 0) {
            options->setSfxvolume(c.slider);
            KSSoundManager::volumeChanged();
        } else {
            KSSoundManager::toggleSound();
        }
        platform::Audio::setPaused(c.paused);
        EXPECT_EQ(Mix_VolumeMusic(-1), c.music) << c.what;
        EXPECT_EQ(Mix_PausedMusic(), c.paused ? 1 : 0) << c.what;
        for (const auto& [id, p] : KSSoundManager::sounds()) EXPECT_FLOAT_EQ(p->volume(), c.volume) << c.what << " " << id;
        EXPECT_TRUE(player(kLoop)->isPlaying()) << c.what;
        EXPECT_EQ(player(kLoop)->playCount(), 1) << c.what;
    }
    platform::Audio::setPaused(false);
    KSSoundManager::stopAllSounds();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    KSSoundManager::clearForTests();
    platform::Audio::shutdown();
    if (old) ::setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
}

TEST_F(SoundManager, StopAllSoundsSilencesEverythingAndTheLoopCanStartAgain) {
    KSSoundManager::init();
    auto options = KSOptionsScreen::create(platform::Rect(0, 0, 480, 320));
    KSSoundManager::playSoundWithId(kLoop);
    KSSoundManager::playSoundWithId("BowAndArrow1_SS01_20_1");
    KSSoundManager::stopAllSounds();
    for (const auto& [id, p] : KSSoundManager::sounds()) EXPECT_FALSE(p->isPlaying()) << id;
    KSSoundManager::playSoundWithId(kLoop);
    EXPECT_TRUE(player(kLoop)->isPlaying());
    // A count of 2 shows that the loop was really started anew, and that stopping does not reset
    // the count.
    EXPECT_EQ(player(kLoop)->playCount(), 2);
}

TEST_F(SoundManager, UnknownIdChangesNothingAndSaysNothing) {
    KSSoundManager::init();
    // Drops the lines init() wrote, so that an empty log below speaks for the unknown ids alone.
    log.clear();
    KSSoundManager::playSoundWithId("no-such-sound");
    KSSoundManager::playSoundWithId("");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(KSSoundManager::sounds().size(), kSoundIds.size());
    for (const auto& [id, p] : KSSoundManager::sounds()) EXPECT_EQ(p->playCount(), 0) << id;
}

TEST_F(SoundManager, MissingOrUndecodableFilesEnterNoPlayer) {
    fs::remove(dir / "Male_Death_Grunt01.aiff");
    std::ofstream(dir / "Whoosh_Arrow_Feather.8.aiff", std::ios::trunc) << "not a sound at all";
    // A recording cut short in its sound data, as a broken download leaves it.
    const fs::path truncated = dir / "VB01_22_03_Grunt_Winded.aiff";
    // Half of the 22104 bytes is 11052. The headers take up the first 46, so they survive and
    // still announce 22058 bytes of sound data; only the samples run out.
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    KSSoundManager::init();

    EXPECT_EQ(KSSoundManager::sounds().size(), 3u);
    EXPECT_FALSE(player("VB01_22_03_Grunt_Winded"));
    EXPECT_FALSE(player("Male_Death_Grunt01"));
    EXPECT_FALSE(player("Whoosh_Arrow_Feather.8"));
    ASSERT_TRUE(player(kLoop));
    EXPECT_EQ(player(kLoop)->numberOfLoops(), -1);
    // Each sound writes one line: the missing one names the file looked for, the undecodable one its file and
    // the reason, and neither claims a path as if it had loaded.
    ASSERT_EQ(log.size(), 6u);
    // Positions follow kSoundIds: 3 is the missing file, 4 the shortened one and 5 the one holding
    // plain text.
    EXPECT_EQ(log[3], "sound not found: " + (dir / "Male_Death_Grunt01.aiff").string());
    EXPECT_EQ(log[4], "sound cannot be decoded: " + truncated.string() +
                          " (the file is cut short: it holds less sound than it says)");
    const std::string undecodable = "sound cannot be decoded: " + (dir / "Whoosh_Arrow_Feather.8.aiff").string() + " (";
    // Only the beginning and the closing bracket are compared, leaving the wording of the reason
    // open. The size check asks for at least three characters after the opening bracket, so an
    // empty pair of brackets fails.
    EXPECT_EQ(log[5].rfind(undecodable, 0), 0u) << log[5];
    EXPECT_GT(log[5].size(), undecodable.size() + 2) << "a reason is given";
    EXPECT_EQ(log[5].back(), ')');

    // With half the table absent, playing a missing id, changing the volume and stopping must all
    // pass without starting any of the three players that did load.
    KSSoundManager::playSoundWithId("Male_Death_Grunt01");
    KSSoundManager::playSoundWithId("Whoosh_Arrow_Feather.8");
    KSSoundManager::volumeChanged();
    KSSoundManager::stopAllSounds();
    for (const auto& [id, p] : KSSoundManager::sounds()) EXPECT_EQ(p->playCount(), 0) << id;
}

TEST_F(SoundManager, TheGamesOwnSoundsAllLoad) {
    // Replaces the folder of tones chosen in SetUp, and has to come before init(), which looks the
    // files up.
    platform::Bundle::setResourceDirectory(KESTRIN_SOURCE_DIR "/resources");
    KSSoundManager::init();
    EXPECT_EQ(KSSoundManager::sounds().size(), kSoundIds.size());
    for (const auto& [id, p] : KSSoundManager::sounds()) EXPECT_GT(p->duration(), 0.0) << id;
}

}  // namespace
