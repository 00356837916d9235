// settings.ini: what it holds and how strictly it is read, what the game takes from it as it starts and builds
// a match, when it is written, and what a full disk, a folder that cannot be written or a writer killed half way
// leave of it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/KSSettings.h"
#include "shell/KeyTargets.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LaunchedGame.h"
#include "tests/support/ScratchFolder.h"

using namespace shelltest;
using platform::Point;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

KSSettings with(const std::function<void(KSSettings&)>& change) {
    KSSettings s;
    change(s);
    return s;
}

TEST(KSSettingsText, WhatIsWrittenReadsBackTheSame) {
    const KSSettings cases[] = {
        KSSettings{},
        with([](KSSettings& s) {
            s.sfxVolume = 0.75f;
            s.soundOn = false;
            s.bow[0] = "crossbow";
            s.color[0] = "green";
            s.bow[1] = "crossbow";
            s.color[1] = "black";
            s.computer = KSComputerLevel::Master;
            s.relay = "relay.example.org:7420";
        }),
        with([](KSSettings& s) { s.sfxVolume = 0.0f; }),
        // A knob dragged to any place: the float itself comes back, not a rounding of it.
        with([](KSSettings& s) { s.sfxVolume = static_cast<float>((250.37 - 81.0) / 330.0); }),
        with([](KSSettings& s) { s.sfxVolume = 1e-7f; }),
        with([](KSSettings& s) {
            s.color[0] = "brown";
            s.color[1] = "red";
            s.computer = KSComputerLevel::Easy;
        }),
    };
    for (const KSSettings& s : cases) {
        const std::string text = KSSettings::format(s);
        std::vector<std::string> problems;
        EXPECT_EQ(KSSettings::parse(text, problems), s) << text;
        EXPECT_TRUE(problems.empty()) << text << problems.front();
        const size_t volume = text.find("volume = ");
        const std::string line = text.substr(volume, text.find('\n', volume) - volume);
        EXPECT_EQ(line.find_first_not_of("0123456789.", 9), std::string::npos) << "a plain decimal: " << line;
    }
    EXPECT_NE(KSSettings::format(KSSettings{}).find("volume = 1\nsound = on\nplayer1.bow = bow\nplayer1.color = red\n"
                                                    "player2.bow = bow\nplayer2.color = blue\ncomputer = classic\n"),
              std::string::npos);
}

// Every value is checked: a key that is garbled keeps its default and is named, while the rest of the file is
// read; a text that is no settings file at all gives the defaults.
TEST(KSSettingsText, GarbledKeysKeepTheirDefaultsAndTheRestIsRead) {
    struct Case {
        const char* what;
        std::string text;
        KSSettings settings;
        std::vector<std::string> problems;
    };
    const std::string section = "[settings]\n";
    const Case cases[] = {
        {"by hand, without spaces, Windows line ends, comments, unknown keys and sections",
         "; mine\r\n[window]\r\nvolume=0.1\r\n[settings]\r\nvolume=0.5\r\nzoom=3\r\nsound=off\r\n[later]\r\nsound=on\r\n",
         with([](KSSettings& s) {
             s.sfxVolume = 0.5f;
             s.soundOn = false;
         }),
         {}},
        {"keys missing: a file of an older game", section + "player1.color = green\n",
         with([](KSSettings& s) { s.color[0] = "green"; }), {}},
        {"a huge number", section + "volume = 99999999999999999999999999999999999999999\nsound = off\n",
         with([](KSSettings& s) { s.soundOn = false; }),
         {"volume '" + std::string(40, '9') + "...' is not a number from 0 to 1"}},
        {"not numbers, or beyond 0 to 1",
         section + "volume = nan\n" + "player1.color = green\n",
         with([](KSSettings& s) { s.color[0] = "green"; }), {"volume 'nan' is not a number from 0 to 1"}},
        {"inf", section + "volume = inf\n", KSSettings{}, {"volume 'inf' is not a number from 0 to 1"}},
        {"negative", section + "volume = -0.5\n", KSSettings{}, {"volume '-0.5' is not a number from 0 to 1"}},
        {"above one", section + "volume = 1.0001\n", KSSettings{}, {"volume '1.0001' is not a number from 0 to 1"}},
        {"an exponent", section + "volume = 5e-1\n", KSSettings{}, {"volume '5e-1' is not a number from 0 to 1"}},
        {"hexadecimal", section + "volume = 0x1\n", KSSettings{}, {"volume '0x1' is not a number from 0 to 1"}},
        {"empty", section + "volume =\n", KSSettings{}, {"volume '' is not a number from 0 to 1"}},
        {"unknown names",
         section + "sound = loud\nplayer1.bow = longbow\nplayer2.color = purple\ncomputer = godlike\nplayer1.color = Red\n",
         KSSettings{},
         {"sound 'loud' is neither on nor off", "player1.bow 'longbow' is neither bow nor crossbow",
          "player2.color 'purple' is no colour (red, blue, black, brown or green)",
          "computer 'godlike' is no level (classic, easy, hard or master)",
          "player1.color 'Red' is no colour (red, blue, black, brown or green)"}},
        {"a relay with spaces or control bytes", section + "relay = a b\n", KSSettings{}, {"relay 'a b' is no address"}},
        {"a key given twice, however good both are", section + "volume = 0.25\nvolume = 0.5\nsound = off\n",
         with([](KSSettings& s) { s.soundOn = false; }), {"volume is given twice"}},
        {"no section", "volume = 0.25\nsound = off\n", KSSettings{}, {"no [settings] section"}},
        {"an empty file", "", KSSettings{}, {"no [settings] section"}},
        {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0volume=0.1\n", 20), KSSettings{},
         {"line 1 is not 'name = value'"}},
        {"a line that is no setting", section + "volume = 0.5\nsound off\n", KSSettings{},
         {"line 3 is not 'name = value'"}},
        {"a value with a control byte, escaped in the phrase", section + "player1.color = re\x1b[2Jd\n", KSSettings{},
         {"player1.color 're\\x1b[2Jd' is no colour (red, blue, black, brown or green)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        EXPECT_EQ(KSSettings::parse(c.text, problems), c.settings) << c.what;
        EXPECT_EQ(problems, c.problems) << c.what;
    }
}

// The game in a scratch configuration folder of the test's own, keeping its settings in it as the game does.
class KeptSettings : public LaunchedGame {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        config_.emplace("XDG_CONFIG_HOME", scratch_.path().c_str());
        KSSettings::setKeptInFile(true);
        file = scratch_.path() / "kestrin" / "settings.ini";
    }
    void TearDown() override {
        LaunchedGame::TearDown();
        config_.reset();
    }

    void launch() {
        platform::seedRandom(7);
        window = KestrinAppDelegate::shared().launch();
    }
    void writeFile(const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // What the file holds now, read as the next run would read it; a log line it gives fails the test.
    KSSettings kept() {
        const size_t lines = log.size();
        bool clean = false;
        KSSettings s = KSSettings::readFrom(file.string(), &clean);
        EXPECT_TRUE(clean) << contents(file);
        EXPECT_EQ(log.size(), lines);
        return s;
    }

    std::shared_ptr<KSOptionsScreen> openOptions(const std::shared_ptr<KSGameView>& game) {
        advance(0.2);
        game->showOptions();
        advance(0.5);
        return game->optionsScreen_;
    }

    ScratchFolder scratch_;
    std::optional<ScopedEnv> config_;
    fs::path file;
};

TEST_F(KeptSettings, AFirstRunIsTheDefaultsAndWritesNothingUntilSomethingChanges) {
    launch();
    EXPECT_EQ(KSSettings::current(), KSSettings{});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(logMentions("settings"), 0);
    toggleGameSound();
    EXPECT_EQ(kept(), with([](KSSettings& s) { s.soundOn = false; }));
}

// A garbled file, or one that is not a file, is one line naming it and saying what is wrong, quoted as the log
// quotes what it did not write itself; the keys that are fine are still taken.
TEST_F(KeptSettings, AGarbledFileIsOneLineAndTheGoodKeysAreTaken) {
    writeFile("[settings]\nvolume = 7\nsound = \x1b[31moff\nplayer1.color = green\n");
    launch();
    EXPECT_EQ(KSSettings::current(), with([](KSSettings& s) { s.color[0] = "green"; }));
    ASSERT_EQ(logMentions("settings:"), 1);
    const std::string line = *std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.find("settings:") == 0; });
    EXPECT_EQ(line, "settings: '" + file.string() + "': volume '7' is not a number from 0 to 1 (and 1 more); those keep their defaults");
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;

    // The next run finds a folder under the name.
    log.clear();
    fs::remove(file);
    fs::create_directories(file);
    KSSettings::load();
    EXPECT_EQ(KSSettings::current(), KSSettings{});
    EXPECT_EQ(log, (std::vector<std::string>{"settings: '" + file.string() +
                                             "' is not a regular file (a folder); the game starts from the default settings"}));
}

// The kept values reach the game as it starts and as each match is built, and the overlay shows them when it
// opens: the knob where it was left, the sound tick, each player's bow and colour.
TEST_F(KeptSettings, TheGameStartsFromTheKeptSettingsAndTheOverlayShowsThem) {
    writeFile(KSSettings::format(with([](KSSettings& s) {
        s.sfxVolume = 0.25f;
        s.soundOn = false;
        s.bow[0] = "crossbow";
        s.color[0] = "green";
        s.bow[1] = "crossbow";
        s.color[1] = "black";
    })));
    launch();
    EXPECT_FALSE(KSSoundManager::isSoundOn()) << "the switch is off from the start, on the home screen too";

    auto game = startMode(kTwoPlayersButton);
    ASSERT_TRUE(game);
    std::shared_ptr<KSPlayer> red, blue;
    for (const auto& p : KSPlayer::players()) (p->playerId() == 0 ? red : blue) = p;
    ASSERT_TRUE(red && blue);
    EXPECT_EQ(red->color(), "green");
    EXPECT_EQ(red->bowType(), "crossbow");
    EXPECT_EQ(blue->color(), "black");
    EXPECT_EQ(blue->bowType(), "crossbow");

    auto overlay = openOptions(game);
    ASSERT_TRUE(overlay);
    EXPECT_FLOAT_EQ(overlay->soundfx_slider_knob_->frame().x(), 81 + 0.25f * 330);
    EXPECT_TRUE(overlay->soundfx_check_->isHidden());
    EXPECT_EQ(overlay->sfxvolume(), 0.0f) << "sound off";
    EXPECT_TRUE(overlay->bow_check_->isHidden());
    EXPECT_FALSE(overlay->crossbow_check_->isHidden());
    for (const auto& [name, swatch] : overlay->players_)
        EXPECT_EQ(swatch->image()->path(), "options/" + name + (name == "green" ? "_on.png" : "_off.png"));
    // Turned on, the sound plays at the kept volume.
    overlay->optionsTouchesBegan(touchAt(overlay->soundfx_check_->frame().center()));
    overlay->optionsTouchesEnded(touchAt(overlay->soundfx_check_->frame().center()));
    EXPECT_FLOAT_EQ(overlay->sfxvolume(), 0.25f);
    overlay.reset();

    // Against the computer its figure wears the second player's colour, and aims the bow its shots are made for.
    game.reset();
    KSHomeScreen::sharedInstance()->takeBackControl();
    advance(1);
    game = KSHomeScreen::startMode(KSMatchMode::Computer);
    ASSERT_TRUE(game);
    for (const auto& p : KSPlayer::players()) {
        EXPECT_EQ(p->color(), p->playerId() == 0 ? "green" : "black");
        EXPECT_EQ(p->bowType(), p->playerId() == 0 ? "crossbow" : "bow");
    }
    game.reset();
    KSHomeScreen::sharedInstance()->takeBackControl();
    advance(1);
    game = KSHomeScreen::startMode(KSMatchMode::Practice);
    ASSERT_EQ(KSPlayer::players().size(), 1u);
    EXPECT_EQ(KSPlayer::players()[0]->color(), "green");
    EXPECT_EQ(KSPlayer::players()[0]->bowType(), "crossbow");
}

// Each change is written as it is made: the tick, M, the bow, the colour, a key's step of the slider; a drag of
// the knob once it is let go, not at every move.
TEST_F(KeptSettings, EveryChangeIsWrittenAsItIsMadeAndADragWhenItIsLetGo) {
    launch();
    auto game = startMode(kTwoPlayersButton);
    ASSERT_TRUE(game);
    auto overlay = openOptions(game);
    ASSERT_TRUE(overlay);
    auto press = [&](Point p) {
        overlay->optionsTouchesBegan(touchAt(p));
        overlay->optionsTouchesEnded(touchAt(p));
    };
    KSSettings expected;
    press(overlay->soundfx_check_->frame().center());
    expected.soundOn = false;
    EXPECT_EQ(kept(), expected) << "the tick";
    toggleGameSound();
    expected.soundOn = true;
    EXPECT_EQ(kept(), expected) << "M";
    press(overlay->crossbow_check_->frame().center());
    expected.bow[0] = "crossbow";
    EXPECT_EQ(kept(), expected) << "the crossbow";
    press(overlay->players_.at("brown")->frame().center());
    expected.color[0] = "brown";
    EXPECT_EQ(kept(), expected) << "a colour";

    // The drag: nothing is written while the knob moves.
    const Point knob = overlay->soundfx_slider_knob_->frame().center();
    overlay->optionsTouchesBegan(touchAt(knob));
    const auto before = fs::last_write_time(file);
    const std::string textBefore = contents(file);
    Point at = knob;
    for (int i = 0; i < 10; ++i) {
        const Point next{at.x - 10, at.y};
        overlay->optionsTouchesMoved(touchAt(next, at));
        at = next;
    }
    EXPECT_EQ(contents(file), textBefore);
    EXPECT_EQ(fs::last_write_time(file), before);
    overlay->optionsTouchesEnded(touchAt(at));
    expected.sfxVolume = static_cast<float>((411.0 - 100 - 81) / 330);
    EXPECT_FLOAT_EQ(kept().sfxVolume, expected.sfxVolume);
    expected.sfxVolume = kept().sfxVolume;
    EXPECT_EQ(kept(), expected);

    overlay->stepVolume(-0.1);
    EXPECT_FLOAT_EQ(kept().sfxVolume, overlay->sfxvolume()) << "a key's step";
    EXPECT_EQ(KSSettings::current(), kept());
}

// A write that fails (a full disk, a folder that cannot be made or written) is one line; the game goes on and
// the file that was there stays whole.
TEST_F(KeptSettings, AFailedWriteIsOneLineAndLeavesTheOldFileWhole) {
    launch();
    KSSettings::current().color[0] = "green";
    KSSettings::save();
    const std::string old = contents(file);
    ASSERT_FALSE(old.empty());
    log.clear();
    {
        const FileSizeLimit full(32);
        for (int i = 0; i < 3; ++i) {
            KSSettings::current().sfxVolume = 0.1f * static_cast<float>(i);
            KSSettings::save();
        }
    }
    EXPECT_EQ(log, (std::vector<std::string>{"settings: cannot write '" + file.string() +
                                             "' (file too large); the game goes on without keeping its settings"}))
        << "one line, however many writes fail for the same reason";
    EXPECT_EQ(contents(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << "nothing half written beside it";
    // Room again: the next change is written.
    KSSettings::current().sfxVolume = 0.5f;
    KSSettings::save();
    EXPECT_EQ(kept(), KSSettings::current());

    // A folder that cannot be written: a read-only one where the mode binds the user, and a file where the
    // folder should be, which binds root too.
    fs::remove_all(file.parent_path());
    std::ofstream(file.parent_path()) << "not a folder";
    log.clear();
    KSSettings::current().sfxVolume = 0.75f;
    KSSettings::save();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].find("settings: cannot write '" + file.string() + "'"), 0u) << log[0];
    fs::remove(file.parent_path());
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::chmod(file.parent_path().c_str(), 0500), 0);
    if (::access(file.parent_path().c_str(), W_OK) == 0) {
        ::chmod(file.parent_path().c_str(), 0700);
        GTEST_SKIP() << "running as root, who writes into a read-only folder anyway; the rest is tested above";
    }
    log.clear();
    KSSettings::current().sfxVolume = 0.8f;
    KSSettings::save();
    ::chmod(file.parent_path().c_str(), 0700);
    EXPECT_EQ(log, (std::vector<std::string>{"settings: cannot write '" + file.string() +
                                             "' (no permission); the game goes on without keeping its settings"}));
    EXPECT_FALSE(fs::exists(file));
}

// A writer killed at any moment, however far it got, leaves a file that loads without a word: the last one it
// wrote whole, or the one before.
TEST_F(KeptSettings, AWriterKilledAtAnyMomentLeavesAFileThatLoads) {
    auto nth = [](int n) {
        return with([n](KSSettings& s) {
            s.sfxVolume = static_cast<float>(n % 1000) / 1000.0f;
            s.soundOn = n % 2 == 0;
            s.color[0] = (n % 3 == 0) ? "green" : "brown";
        });
    };
    KSSettings::current() = nth(0);
    KSSettings::save();
    std::mt19937 random(20270103);
    int previous = 0;
    for (int round = 1; round <= 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes without end from where the last writer stopped, until it is killed.
            for (int n = previous + 1;; ++n) {
                KSSettings::current() = nth(n);
                KSSettings::save();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        log.clear();
        bool clean = false;
        const KSSettings s = KSSettings::readFrom(file.string(), &clean);
        ASSERT_TRUE(clean) << "round " << round << ":\n" << contents(file);
        EXPECT_TRUE(log.empty());
        // Which one it is tells where the next writer goes on from.
        int found = -1;
        for (int n = previous; n < previous + 100000 && found < 0; ++n)
            if (nth(n) == s) found = n;
        ASSERT_GE(found, previous) << "round " << round << ": a file no writer wrote";
        previous = found;
    }
    EXPECT_GT(previous, 25) << "the writers were killed before they wrote anything";
    // The next write sweeps away the unfinished copies the killed writers left.
    KSSettings::current() = nth(previous + 1);
    KSSettings::save();
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// A program that launches the game in its own process (a test, a benchmark) keeps nothing, wherever its
// configuration folder is.
TEST_F(KeptSettings, OnlyTheGameItselfKeepsItsSettings) {
    writeFile(KSSettings::format(with([](KSSettings& s) { s.soundOn = false; })));
    const std::string text = contents(file);
    KSSettings::setKeptInFile(false);
    launch();
    EXPECT_TRUE(KSSoundManager::isSoundOn());
    toggleGameSound();
    KSSettings::current().color[0] = "green";
    KSSettings::save();
    EXPECT_EQ(contents(file), text);
    toggleGameSound();
}

}  // namespace
