// Typing into the online page's box in a real window, on SDL's dummy video driver: the system's typed text reaches
// the box, the keys that typed it do nothing else, the box's own keys are its, the window asks for typed text only
// while the box takes it, and the recording of it replays to the same box.

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Timer.h"
#include "tests/support/DriverFixture.h"

using namespace platform;

namespace {

void pushKey(SDL_Scancode scancode, SDL_Keycode letter) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = letter;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

void pushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
}

class TypingWindow : public Driver {
protected:
    void SetUp() override {
        Driver::SetUp();
        // A box of the test's own, as the game's online page answers the keys.
        hooks_.keys.typing = [this] { return typing_; };
        hooks_.keys.typeText = [this](const std::string& utf8) {
            box_ += utf8;
            return true;
        };
        hooks_.keys.editText = [this](TextEdit edit) {
            if (edit == TextEdit::Erase && !box_.empty()) box_.pop_back();
            if (edit == TextEdit::Leave) typing_ = false;
            return true;
        };
        hooks_.keys.moveFocus = [this](FocusMove, bool) {
            ++focusMoves_;
            return true;
        };
    }

    bool typing_ = true;
    std::string box_;
    int focusMoves_ = 0;
    std::vector<bool> textInputAsked_;
};

TEST_F(TypingWindow, TypedTextReachesTheBoxAndItsRecordingReplays) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    auto launch = hooks_.launch;
    std::vector<std::shared_ptr<Timer>> timers;
    hooks_.launch = [&] {
        auto window = launch();
        // As SDL sends a typed letter: the key, then its text. W would move a menu's focus anywhere else.
        pushKey(SDL_SCANCODE_W, SDLK_w);
        pushText("w");
        pushKey(SDL_SCANCODE_1, SDLK_1);
        pushText("1");
        pushText("#\xc3\xa9");
        pushKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
        pushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        // Out of the box, W moves the focus, and text that still comes goes nowhere.
        pushKey(SDL_SCANCODE_W, SDLK_w);
        pushText("x");
        // The window has stopped asking for text once the box no longer takes it, and asks again when it does.
        timers.push_back(Timer::scheduled(0.5, window, [this](Timer&) {
            textInputAsked_.push_back(SDL_IsTextInputActive() == SDL_TRUE);
            typing_ = true;
        }));
        timers.push_back(Timer::scheduled(1.0, window, [this](Timer&) {
            textInputAsked_.push_back(SDL_IsTextInputActive() == SDL_TRUE);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }));
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    o.record = path("typed.txt");
    o.seed = 3;
    ASSERT_EQ(run(o), 0) << stderr_;
    EXPECT_EQ(box_, "w1#\xc3");
    EXPECT_EQ(focusMoves_, 1);
    EXPECT_EQ(textInputAsked_, (std::vector<bool>{false, true}));

    // Played headless, the recording types the same, and the letters' own keys are in it as nothing.
    std::ifstream in(path("typed.txt"));
    std::stringstream recording;
    recording << in.rdbuf();
    ASSERT_NE(recording.str().find("key W down"), std::string::npos) << recording.str();
    EXPECT_EQ(recording.str().find("key W down"), recording.str().rfind("key W down")) << recording.str();
    const std::string live = box_;
    box_.clear();
    typing_ = true;
    focusMoves_ = 0;
    hooks_.launch = launch;
    Options replay;
    replay.headless = true;
    replay.script = path("typed.txt");
    replay.dataDir = dir_.string();
    ASSERT_EQ(run(replay), 0) << stderr_;
    EXPECT_EQ(box_, live) << recording.str();
    EXPECT_EQ(focusMoves_, 1);
}

}  // namespace
