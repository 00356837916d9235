// The real game and settings.ini: a window's run reads it and writes each change, --reset-settings forgets it, a
// headless run neither reads nor writes it, and a game killed at any moment while it writes leaves a file that
// the next run reads without a word.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/KSSettings.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellText.h"
#include "tests/support/WorldTest.h"

namespace fs = std::filesystem;
using shelltext::quoted;
using shelltext::readFile;

namespace {

struct Outcome {
    int status = -1;
    std::string err;
    std::vector<std::string> states;
};

// From the home screen into a two-player match, the overlay opened, and the sound tick, the crossbow and the green
// swatch touched: three changes a window's run keeps.
const char* const kChangeEverything =
    "0.1 state\n"
    "0.3 tap 240 128\n"
    "1.2 state\n"
    "1.4 tap 455 20\n"
    "2.0 tap 45 62\n"
    "2.2 tap 318 130\n"
    "2.4 tap 300 240\n"
    "2.6 state\n"
    "2.7 quit\n";

class SettingsFile : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_FALSE(scratch_.path().empty());
        dir = scratch_.path();
        file = dir / "config" / "kestrin" / "settings.ini";
        fs::create_directories(file.parent_path());
    }

    // The game's command: in a window on SDL's dummy video driver (allowed for tests), or headless. Bounded by
    // `timeout`, or, for a game the test kills itself, the shell's own process become the game's.
    std::string command(const std::string& args, const std::string& script, bool bounded = true) const {
        std::ofstream(dir / "play.txt") << script;
        return "cd " + quoted(dir.string()) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTRIN_ALLOW_DUMMY_VIDEO=1 " +
               "XDG_CONFIG_HOME=" + quoted((dir / "config").string()) + " HOME=" + quoted(dir.string()) +
               (bounded ? " timeout -s KILL 60 " : " exec ") + quoted(KESTRIN_BINARY) + " --script play.txt " + args +
               " >stdout.txt 2>stderr.txt </dev/null";
    }

    Outcome run(const std::string& args, const std::string& script) {
        Outcome r;
        const int raw = std::system(command(args, script).c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = readFile(dir / "stderr.txt");
        std::istringstream lines(readFile(dir / "stdout.txt"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("state ", 0) == 0) r.states.push_back(line.substr(6));
        return r;
    }

    static bool has(const std::string& json, const std::string& part) { return json.find(part) != std::string::npos; }

    static KSSettings changed() {
        KSSettings s;
        s.sfxVolume = 0.25f;
        s.soundOn = false;
        s.bow[0] = "crossbow";
        s.color[0] = "brown";
        s.color[1] = "black";
        s.computer = KSComputerLevel::Hard;
        return s;
    }

    ScratchFolder scratch_{"kestrin-settings-e2e"};
    fs::path dir, file;
};

TEST_F(SettingsFile, HeadlessNeitherReadsNorWritesIt) {
    const std::string text = KSSettings::format(changed());
    std::ofstream(file) << text;
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(file, longAgo);
    for (const char* args : {"--headless", "--headless --reset-settings"}) {
        const Outcome r = run(args, kChangeEverything);
        ASSERT_EQ(r.status, 0) << args << "\n" << r.err;
        ASSERT_EQ(r.states.size(), 3u) << args;
        // The defaults, whatever the file says, and the changes made in the overlay are this run's alone.
        EXPECT_TRUE(has(r.states[0], "\"soundOn\":true")) << r.states[0];
        EXPECT_TRUE(has(r.states[1], "\"sfxvolume\":1,")) << r.states[1];
        EXPECT_TRUE(has(r.states[1], "\"color\":\"red\",\"bowType\":\"bow\"")) << r.states[1];
        EXPECT_TRUE(has(r.states[1], "\"color\":\"blue\",\"bowType\":\"bow\"")) << r.states[1];
        EXPECT_TRUE(has(r.states[2], "\"soundOn\":false")) << r.states[2];
        EXPECT_TRUE(has(r.states[2], "\"color\":\"green\",\"bowType\":\"crossbow\"")) << r.states[2];
        EXPECT_EQ(r.err.find("settings:"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(file), text) << args;
        EXPECT_EQ(fs::last_write_time(file), longAgo) << args;
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1) << args;
    }
}

TEST_F(SettingsFile, AWindowsRunReadsItKeepsEachChangeAndResetSettingsForgetsIt) {
    std::ofstream(file) << KSSettings::format(changed());
    Outcome r = run("", kChangeEverything);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.states.size(), 3u) << r.err;
    EXPECT_TRUE(has(r.states[0], "\"soundOn\":false")) << r.states[0];
    EXPECT_TRUE(has(r.states[1], "\"sfxvolume\":0,")) << "the sound is off: " << r.states[1];
    EXPECT_TRUE(has(r.states[1], "\"color\":\"brown\",\"bowType\":\"crossbow\"")) << r.states[1];
    EXPECT_TRUE(has(r.states[1], "\"color\":\"black\",\"bowType\":\"bow\"")) << r.states[1];
    EXPECT_TRUE(has(r.states[2], "\"sfxvolume\":0.25,")) << "on again, at the kept volume: " << r.states[2];
    EXPECT_EQ(r.err.find("settings:"), std::string::npos) << r.err;
    KSSettings now = changed();
    now.soundOn = true;
    now.bow[0] = "bow";
    now.color[0] = "green";
    bool clean = false;
    EXPECT_EQ(KSSettings::readFrom(file.string(), &clean), now) << readFile(file);
    EXPECT_TRUE(clean);

    r = run("--reset-settings", "0.1 state\n0.2 quit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_TRUE(has(r.states[0], "\"soundOn\":true")) << r.states[0];
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(file.parent_path() / "window.ini")) << "only the settings are forgotten";

    // What is not a regular file under the name is the user's, and stays.
    fs::create_directories(file / "inside");
    r = run("--reset-settings", "0.1 quit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(file / "inside"));
    EXPECT_NE(r.err.find("settings: cannot remove '" + file.string() + "' (not a regular file)"), std::string::npos)
        << r.err;
}

// The sound switched on and off a hundred times a second, each time written, and the game killed at a random
// moment: whatever it was doing, the file the next run finds loads without a word.
TEST_F(SettingsFile, AGameKilledWhileItWritesLeavesAFileThatLoads) {
    std::string script;
    for (int i = 0; i < 400; ++i) {
        const double t = 0.05 + i * 0.01;
        script += std::to_string(t) + " key M down\n" + std::to_string(t + 0.004) + " key M up\n";
    }
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        const std::string before = readFile(file);
        const std::string cmd = command("", script, false);
        const pid_t game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The shell's exec leaves the game itself under this id. Once it has started writing (its first switch of
        // the sound changes the file), it is killed at a random moment of the next three tenths of a second, well
        // inside the four seconds its script switches for. The wait for the first write is only bounded.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool writing = false;
        while (!(writing = readFile(file) != before) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300000));
        ::kill(game, SIGKILL);
        int status = 0;
        ::waitpid(game, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed: " << readFile(dir / "stderr.txt");
        ASSERT_TRUE(writing) << "round " << round << ": the game never wrote";
        log.clear();
        bool clean = false;
        KSSettings::readFrom(file.string(), &clean);
        EXPECT_TRUE(clean) << "round " << round << ":\n" << readFile(file);
        EXPECT_TRUE(log.empty()) << log.front();
        // And the game itself starts from it without a word.
        const Outcome next = run("", "0.05 quit\n");
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.err.find("settings:"), std::string::npos) << next.err;
    }
}

}  // namespace
