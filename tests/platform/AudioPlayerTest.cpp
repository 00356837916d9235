// Sound players on the silent device, as in tests and headless runs: they load, answer and keep time on the
// run loop's clock.

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/AudioPlayer.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

// Appends the low byte first, as WAV wants: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void put16le(std::vector<uint8_t>& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put32le(std::vector<uint8_t>& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
// Appends the high byte first, as AIFF wants: 0x1234 becomes 12 34.
void put16be(std::vector<uint8_t>& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void put32be(std::vector<uint8_t>& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
// Appends exactly four bytes and no terminator, so the text must have at least four characters.
// "fmt " needs its trailing space for that.
void putText(std::vector<uint8_t>& b, const char* s) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(s[i]));
}

// Half a second of a quiet 16-bit mono tone at 22050 Hz.
constexpr uint32_t kRate = 22050, kFrames = kRate / 2;

std::vector<uint8_t> wav() {
    std::vector<uint8_t> b;
    putText(b, "RIFF");
    // The RIFF size counts what follows this field: 36 bytes of header and 11025 frames of two
    // bytes, 22086 in all.
    put32le(b, 36 + kFrames * 2);
    putText(b, "WAVE");
    putText(b, "fmt ");
    put32le(b, 16);
    // Plain PCM, then one channel. The byte rate and the frame size below follow from one channel
    // of 16 bits, two bytes a frame, and must change together with it.
    put16le(b, 1);
    put16le(b, 1);
    put32le(b, kRate);
    put32le(b, kRate * 2);
    put16le(b, 2);
    put16le(b, 16);
    putText(b, "data");
    put32le(b, kFrames * 2);
    // A square wave that changes sign after each 25 frames, so 50 frames make a period and the
    // tone is 22050 / 50 = 441 Hz. The cast keeps the two's complement bits of -2000, 0xF830,
    // which is stored as 30 F8.
    for (uint32_t i = 0; i < kFrames; ++i) put16le(b, (i / 25) % 2 ? 2000 : static_cast<uint16_t>(-2000));
    return b;
}

// The same sound as the game's files carry it: AIFF, big-endian, the rate as an 80-bit float.
std::vector<uint8_t> aiff() {
    std::vector<uint8_t> b;
    putText(b, "FORM");
    // The form's size covers the type name (4), the whole COMM chunk (8 + 18), the SSND chunk's
    // header with its two zero fields (8 + 8) and the samples: 46 + 22050 = 22096.
    put32be(b, 4 + 26 + 16 + kFrames * 2);
    putText(b, "AIFF");
    putText(b, "COMM");
    // 18 bytes: channels (2), frame count (4), sample size (2) and the ten-byte rate.
    put32be(b, 18);
    put16be(b, 1);
    put32be(b, kFrames);
    put16be(b, 16);
    // 22050 = 1.3458... × 2^14.
    put16be(b, 16383 + 14);
    // The 80-bit float stores its leading 1 explicitly, in bit 63. The top bit of 22050 is bit 14,
    // so a shift by 49 puts it there. The widening comes first, as a 32-bit value cannot be
    // shifted that far.
    uint64_t mantissa = static_cast<uint64_t>(kRate) << (63 - 14);
    // Eight bytes from the highest down, which with the two of the exponent make the ten of the
    // rate.
    for (int shift = 56; shift >= 0; shift -= 8) b.push_back(uint8_t(mantissa >> shift));
    putText(b, "SSND");
    // The chunk's size includes the offset and the block size written next, both zero, so the
    // samples start right after them.
    put32be(b, 8 + kFrames * 2);
    put32be(b, 0);
    put32be(b, 0);
    for (uint32_t i = 0; i < kFrames; ++i) put16be(b, (i / 25) % 2 ? 2000 : static_cast<uint16_t>(-2000));
    return b;
}

// Gives each test the same half second of sound as a WAV and an AIFF file, and gathers the log
// lines in log_. The folder's name holds the process id, so test processes running side by side do
// not share files.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        testworld::reset();
        dir_ = std::filesystem::temp_directory_path() / ("kestrin-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        write("tone.wav", wav());
        write("tone.aiff", aiff());
        // Set last, so log_ starts empty and holds what the test itself causes. The sink points at
        // this fixture and must not be called after it is gone.
        setLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        testworld::reset();
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when this returns. Binary mode keeps the bytes as they are.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    std::vector<std::string> log_;
};

TEST_F(AudioTest, PlayersWithoutAnOpenedDeviceOpenTheSilentOneThemselves) {
    // With the device closed and no deferred start asked for, making a player has to open one by
    // itself.
    Audio::shutdown();
    auto player = AudioPlayer::createWithContentsOfFile(path("tone.aiff"));
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(Audio::isSilent());
    EXPECT_EQ(log_.size(), 1u) << "one line says there is no sound";
    EXPECT_NEAR(player->duration(), 0.5, 0.01);
}

TEST_F(AudioTest, APlayDoesNothingWhileTheSoundPlaysAndTimeRunsOnTheRunLoopClock) {
    // Decoded whole or streamed from the file, a sound answers the same.
    const std::pair<const char*, AudioPlayer::Keeping> cases[] = {{"tone.wav", AudioPlayer::Keeping::whole},
                                                                  {"tone.aiff", AudioPlayer::Keeping::whole},
                                                                  {"tone.aiff", AudioPlayer::Keeping::streamed}};
    for (auto [file, keeping] : cases) {
        // Each case measures its times from zero, so the clock is set back before the player is
        // made.
        RunLoop::main().reset();
        auto player = AudioPlayer::createWithContentsOfFile(path(file), keeping);
        EXPECT_EQ(player->isStreamed(), keeping == AudioPlayer::Keeping::streamed);
        ASSERT_NE(player, nullptr) << file;
        EXPECT_NEAR(player->duration(), 0.5, 0.01) << file;
        EXPECT_TRUE(player->prepareToPlay());
        player->setVolume(0.25f);
        EXPECT_TRUE(player->play());
        EXPECT_TRUE(player->isPlaying());
        RunLoop::main().advanceTo(0.3);
        player->setVolume(0.75f);
        // A second play in the middle of the sound returns true but counts nothing, and the volume
        // recorded at the start stays 0.25 though the player is now set to 0.75.
        EXPECT_TRUE(player->play());
        EXPECT_EQ(player->playCount(), 1) << file << ": still playing, not started again";
        EXPECT_EQ(player->lastPlayVolume(), 0.25f);
        // The first play ends at 0.5. Had the second one restarted the sound at 0.3 it would last
        // until 0.8, so silence at 0.6 shows that it did not.
        RunLoop::main().advanceTo(0.6);
        EXPECT_FALSE(player->isPlaying()) << file;
        EXPECT_TRUE(player->play());
        EXPECT_EQ(player->playCount(), 2);
        EXPECT_EQ(player->lastPlayVolume(), 0.75f);
        player->stop();
        EXPECT_FALSE(player->isPlaying());
    }
}

TEST_F(AudioTest, LoopsRepeatTheSoundAndMinusOneNeverEnds) {
    struct Case {
        int loops;
        double stillPlayingAt, silentAt;
    };
    // The number counts repeats after the first pass: 0 ends at 0.5 s, and 2 plays three times and
    // ends at 1.5 s. Each end is checked 0.05 s before and after. A negative silentAt marks the
    // loop that has no end.
    const Case cases[] = {{0, 0.45, 0.55}, {2, 1.45, 1.55}, {-1, 1000, -1}};
    for (const Case& c : cases)
        for (auto keeping : {AudioPlayer::Keeping::whole, AudioPlayer::Keeping::streamed}) {
            RunLoop::main().reset();
            auto player = AudioPlayer::createWithContentsOfFile(path("tone.aiff"), keeping);
            ASSERT_NE(player, nullptr);
            player->setNumberOfLoops(c.loops);
            EXPECT_EQ(player->numberOfLoops(), c.loops);
            player->play();
            RunLoop::main().advanceTo(c.stillPlayingAt);
            EXPECT_TRUE(player->isPlaying()) << "loops " << c.loops;
            if (c.silentAt > 0) {
                RunLoop::main().advanceTo(c.silentAt);
                EXPECT_FALSE(player->isPlaying()) << "loops " << c.loops;
            } else {
                // The endless loop cannot be waited out, so stop() must be what ends it.
                player->stop();
                EXPECT_FALSE(player->isPlaying());
            }
        }
}

TEST_F(AudioTest, VolumeStaysBetweenZeroAndOne) {
    auto player = AudioPlayer::createWithContentsOfFile(path("tone.wav"));
    ASSERT_NE(player, nullptr);
    // Values out of range are brought to the nearer end and not refused: -0.5 reads back as 0 and
    // 3 as 1.
    const std::pair<float, float> cases[] = {{-0.5f, 0}, {0, 0}, {0.4f, 0.4f}, {1, 1}, {3, 1}};
    for (auto [set, read] : cases) {
        player->setVolume(set);
        EXPECT_EQ(player->volume(), read) << set;
    }
}

TEST_F(AudioTest, AMissingOrUndecodableFileGivesNoPlayer) {
    // Nine bytes that begin with no known sound header. A missing file and an unreadable one both
    // give a null player, so callers have one thing to check.
    write("junk.aiff", {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
    EXPECT_EQ(AudioPlayer::createWithContentsOfFile(path("nothing.aiff")), nullptr);
    EXPECT_EQ(AudioPlayer::createWithContentsOfFile(path("junk.aiff")), nullptr);
}

TEST_F(AudioTest, PlayersMadeBeforeADeferredStartKeepTheirSettingsAndPlayOnceTheDeviceOpens) {
    // The window shows its first frame before the device is probed: the game's players are made before that.
    Audio::shutdown();
    // After this a new player no longer opens the silent device by itself, which is why log_ can
    // still be empty below.
    Audio::deferInit(true);
    write("junk.aiff", {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
    EXPECT_EQ(AudioPlayer::createWithContentsOfFile(path("junk.aiff")), nullptr) << "not a sound file at all";
    EXPECT_EQ(AudioPlayer::createWithContentsOfFile(path("nothing.aiff")), nullptr);
    // The loop streamed, as the game's ambience is.
    auto loop = AudioPlayer::createWithContentsOfFile(path("tone.aiff"), AudioPlayer::Keeping::streamed);
    auto once = AudioPlayer::createWithContentsOfFile(path("tone.wav"));
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(once, nullptr);
    EXPECT_TRUE(log_.empty()) << "nothing is said about the device before it is probed";
    loop->setNumberOfLoops(-1);
    loop->setVolume(0.5f);
    // The refused play is not counted, and the settings made on the other player before the start
    // are what has to survive it.
    EXPECT_FALSE(once->play()) << "nothing plays before the device opens";
    EXPECT_EQ(once->playCount(), 0);

    // The device opens here, with its one log line, and the players made earlier get their sounds:
    // from now on they know their length and can play.
    Audio::startDeferred();
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_NEAR(loop->duration(), 0.5, 0.01);
    EXPECT_NEAR(once->duration(), 0.5, 0.01);
    EXPECT_TRUE(loop->play());
    EXPECT_EQ(loop->lastPlayVolume(), 0.5f);
    // Ten seconds are twenty times the sound's length, so a player that had lost its loop setting
    // would have fallen silent long ago.
    RunLoop::main().advanceTo(10);
    EXPECT_TRUE(loop->isPlaying()) << "its loops were kept";
    EXPECT_TRUE(once->play());
    Audio::startDeferred();  // a second call changes nothing
    EXPECT_EQ(log_.size(), 1u);
    loop->stop();
    once->stop();
}

TEST_F(AudioTest, SilentPlayersAnswerAsBeforeOnceTheSilentDeviceIsClosed) {
    auto before = AudioPlayer::createWithContentsOfFile(path("tone.wav"));
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(Audio::isSilent());
    // The player outlives the device it was made with, so its playing and its end must come from
    // the known length and the clock alone.
    Audio::closeSilentDevice();
    before->setVolume(0.5f);
    EXPECT_TRUE(before->play());
    EXPECT_EQ(before->lastPlayVolume(), 0.5f);
    RunLoop::main().advanceTo(0.4);
    EXPECT_TRUE(before->isPlaying()) << "it plays for its length on the run loop's clock";
    RunLoop::main().advanceTo(0.6);
    EXPECT_FALSE(before->isPlaying());
    // A sound made afterwards is still decoded, and knows its length.
    auto after = AudioPlayer::createWithContentsOfFile(path("tone.aiff"));
    ASSERT_NE(after, nullptr);
    EXPECT_NEAR(after->duration(), 0.5, 0.01);
    EXPECT_TRUE(after->play());
    after->stop();
    EXPECT_FALSE(after->isPlaying());
}

TEST_F(AudioTest, PlayersBeyondTheFirstSixteenChannelsStillPlay) {
    std::vector<std::shared_ptr<AudioPlayer>> players;
    // All forty are started with no time passing and are kept in the vector, so they have to sound
    // together. The check after the loop shows that a later player did not take the place of an
    // earlier one.
    for (int i = 0; i < 40; ++i) {
        players.push_back(AudioPlayer::createWithContentsOfFile(path("tone.wav")));
        ASSERT_NE(players.back(), nullptr);
        EXPECT_TRUE(players.back()->play()) << i;
    }
    for (const auto& p : players) EXPECT_TRUE(p->isPlaying());
    players[3]->stop();
    EXPECT_FALSE(players[3]->isPlaying());
    EXPECT_TRUE(players[4]->isPlaying()) << "stopping one player leaves the others playing";
}

}  // namespace

namespace {

// A pause (the window minimised) holds every playing sound where it is, the streamed one too, and lets it go on.
TEST_F(AudioTest, PausingHoldsEverySoundTheStreamedOneToo) {
    Audio::shutdown();
    // A device that plays, SDL's dummy one, so that the mixer's channels really play and pause.
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied before the variable is set, as setenv may overwrite the text getenv pointed to.
    // Afterwards the old pointer just tells whether there was a value.
    const std::string previous = old ? old : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL reads the driver's name when it opens its audio, so the old device is shut down and the
    // variable set before this call.
    Audio::init(false);
    ASSERT_FALSE(Audio::isSilent());
    auto player = AudioPlayer::createWithContentsOfFile(path("tone.aiff"));
    ASSERT_NE(player, nullptr);
    player->setVolume(0.5f);
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    // A streamed loop is on the music stream, whose volume is its own.
    auto stream = AudioPlayer::createWithContentsOfFile(path("tone.aiff"), AudioPlayer::Keeping::streamed);
    ASSERT_NE(stream, nullptr);
    stream->setVolume(0.5f);
    stream->setNumberOfLoops(-1);
    ASSERT_TRUE(stream->play());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // A volume of -1 asks SDL_mixer for the music volume without changing it. Of its maximum of
    // 128, 0.5 gives 64 and 0.25 below gives 32.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    stream->setVolume(0.25f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);
    EXPECT_FLOAT_EQ(stream->volume(), 0.25f);

    // Held, not stopped: the sound is still there to go on. (SDL_mixer marks a pause with the tick count, which is
    // still nothing in a process's first millisecond, so its own count of paused channels is not asked here.)
    Audio::setPaused(true);
    EXPECT_TRUE(Audio::isPaused());
    // A paused sound still counts as playing, so the flag, not isPlaying(), tells whether the game
    // is held.
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(Mix_PausedMusic(), 1);
    EXPECT_TRUE(stream->isPlaying());
    Audio::setPaused(false);
    EXPECT_FALSE(Audio::isPaused());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_TRUE(stream->isPlaying());
    // Ends the sound on its mixer channel. The music stream is apart from the channels and must go
    // on until its own stop().
    player->stop();
    EXPECT_TRUE(stream->isPlaying()) << "the stream is not a channel";
    stream->stop();
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    // A device opened again starts playing.
    Audio::setPaused(true);
    // The pause is still on when the device closes, so shutting down has to clear it.
    Audio::shutdown();
    EXPECT_FALSE(Audio::isPaused());
    // Puts the variable back for the tests that follow in this process. One that was not set is
    // removed again, not left empty.
    if (old) ::setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
