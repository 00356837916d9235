// The real game binary played headless from one device alone: a controller, or the keys, from the home screen
// through a practice match and back home to the quit board, with nothing of the mouse; and a recording of pad
// play that replays to the same states.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellText.h"
#include "tests/support/WorldTest.h"

namespace fs = std::filesystem;

namespace {

using shelltext::quoted;
using shelltext::readFile;

struct Outcome {
    int status = -1;
    std::string err;
    std::vector<std::string> states;
};

// The raw text of a top-level key's value in a state line: a string, a literal or a number.
std::string value(const std::string& json, const std::string& key) {
    const std::string needle = "\"" + key + "\":";
    const size_t at = json.find(needle);
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + needle.size();
    if (json[start] == '[') return json.substr(start, json.find(']', start) + 1 - start);
    const size_t end = json[start] == '"' ? json.find('"', start + 1) + 1 : json.find_first_of(",}", start);
    return json.substr(start, end - start);
}

class DevicePlay : public WorldTest {
protected:
    Outcome run(const std::string& script, const std::string& more = "") {
        std::ofstream(dir_.path() / "play.txt") << script;
        const std::string cmd = "cd " + quoted(dir_.path().string()) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                quoted(KESTRIN_BINARY) + " --headless --seed 7 --script play.txt " + more +
                                " >stdout.txt 2>stderr.txt </dev/null";
        Outcome r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = readFile(dir_.path() / "stderr.txt");
        std::istringstream lines(readFile(dir_.path() / "stdout.txt"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("state ", 0) == 0) r.states.push_back(line.substr(6));
        return r;
    }
    // What each state line says of the screen, the focus, the arrows in flight and at rest, and the overlay.
    static std::vector<std::string> summary(const Outcome& r) {
        std::vector<std::string> out;
        for (const std::string& s : r.states)
            out.push_back(value(s, "screen") + " " + value(s, "mode") + " focus " + value(s, "focus") + " flying " +
                          value(s, "flyCount") + " options " + value(s, "options"));
        return out;
    }

    ScratchFolder dir_{"kestrin-device-play"};
};

// A button's press and release, a few hundredths of a second apart.
std::string press(double t, const std::string& what) {
    std::ostringstream s;
    s << t << " " << what << " down\n" << t + 0.05 << " " << what << " up\n";
    return s.str();
}

const std::string kPadPlay = "0.5 pad 0 add\n" +
                             // The first press shows the focus on the first board; two more reach Practice.
                             press(1.0, "pad 0 button dpdown") + press(1.1, "pad 0 button dpdown") +
                             press(1.2, "pad 0 button dpdown") + "1.3 state\n" + press(1.4, "pad 0 button a") +
                             // The stick drawn down and to the left, loosed with A, and let go.
                             "2.5 pad 0 axis leftx -20000\n2.5 pad 0 axis lefty 12000\n" +
                             press(2.8, "pad 0 button a") + "2.9 state\n" +
                             "2.95 pad 0 axis leftx 0\n2.96 pad 0 axis lefty 0\n" +
                             // A second shot from the last aim: the D-pad draws it, A looses it.
                             press(9.0, "pad 0 button dpup") + press(9.1, "pad 0 button a") + "9.2 state\n" +
                             // Start opens the overlay; down to its home button, and A.
                             press(16.0, "pad 0 button start") + "16.6 state\n" +
                             press(16.7, "pad 0 button dpdown") + press(16.9, "pad 0 button dpdown") +
                             press(17.1, "pad 0 button dpdown") + "17.2 state\n" + press(17.3, "pad 0 button a") +
                             "18.5 state\n" +
                             // Home again: B puts the focus on the quit board, and A quits.
                             press(18.6, "pad 0 button b") + "18.7 state\n" + press(18.8, "pad 0 button a") +
                             "19 state\n";

const std::vector<std::string> kJourney = {
    "\"home\" null focus \"practice\" flying 0 options null",
    "\"match\" \"practice\" focus null flying 1 options false",
    "\"match\" \"practice\" focus null flying 1 options false",
    "\"match\" \"practice\" focus \"volume\" flying 0 options true",
    "\"match\" \"practice\" focus \"home\" flying 0 options true",
    "\"home\" null focus \"practice\" flying 0 options null",
    "\"home\" null focus \"quit\" flying 0 options null",
};

TEST_F(DevicePlay, AControllerAloneGoesFromHomeThroughAPracticeMatchAndQuits) {
    const Outcome r = run(kPadPlay);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summary(r), kJourney) << "the last state line, after the quit, is never written";
    EXPECT_EQ(value(r.states.back(), "pads"), "[{\"pad\":0,\"player\":0}]") << "the pad that shot is red's";
    EXPECT_NE(r.err.find("\nquit\n"), std::string::npos) << r.err;
}

TEST_F(DevicePlay, TheKeysAloneGoFromHomeThroughAPracticeMatchAndQuit) {
    const std::string keys = press(1.0, "key Down") + press(1.1, "key Down") + press(1.2, "key Down") + "1.3 state\n" +
                             press(1.4, "key Return") +
                             // Up draws the bow from its first aim, Space looses it.
                             press(2.5, "key Up") + press(2.8, "key Space") + "2.9 state\n" +
                             // Space with nothing drawn looses the last aim at once.
                             press(9.0, "key Space") + "9.2 state\n" +
                             // Esc opens the overlay on its slider; Shift+Tab goes back in reading order, past
                             // the sound tick to its left and round to the last buttons, close and then home.
                             press(16.0, "key Escape") + "16.6 state\n" + "16.7 key Left Shift down\n" +
                             press(16.75, "key Tab") + press(16.85, "key Tab") + press(16.95, "key Tab") +
                             "17.1 key Left Shift up\n" +
                             "17.2 state\n" + press(17.3, "key Return") + "18.5 state\n" +
                             press(18.6, "key Escape") + "18.7 state\n" + press(18.8, "key Return") + "19 state\n";
    const Outcome r = run(keys);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summary(r), kJourney);
    EXPECT_EQ(value(r.states.back(), "pads"), "[]");
}

// Recorded, the pad play is its pad lines and the quit; replayed with the same state lines, it is the same game.
TEST_F(DevicePlay, ARecordingOfPadPlayReplaysToTheSameStates) {
    const Outcome live = run(kPadPlay, "--record recording.txt");
    ASSERT_EQ(live.status, 0) << live.err;
    const std::string recording = readFile(dir_.path() / "recording.txt");
    EXPECT_NE(recording.find(" pad 0 axis lefty 12000\n"), std::string::npos) << recording;
    EXPECT_EQ(recording.find(" state"), std::string::npos);
    // The recording with the script's state lines put back among its lines, in time order.
    struct Line {
        double time;
        int order;
        std::string text;
    };
    std::vector<Line> merged;
    auto take = [&merged](const std::string& text, bool states) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line.rfind("seed", 0) == 0) continue;
            const bool state = line.find(" state") != std::string::npos;
            if (state != states) continue;
            merged.push_back({std::stod(line), static_cast<int>(merged.size()), line});
        }
    };
    take(recording, false);
    take(kPadPlay, true);
    std::stable_sort(merged.begin(), merged.end(), [](const Line& a, const Line& b) { return a.time < b.time; });
    std::string replay = "seed 7\n";
    for (const Line& l : merged) replay += l.text + "\n";
    const Outcome again = run(replay);
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(again.states.size(), live.states.size()) << replay;
    for (size_t i = 0; i < live.states.size(); ++i) {
        // The whole state, arrows and figures included, but for the time, which the recording keeps exactly.
        EXPECT_EQ(again.states[i].substr(again.states[i].find(',')), live.states[i].substr(live.states[i].find(',')))
            << i;
    }
}

}  // namespace
