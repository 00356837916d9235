// The real game in a window on a French keyboard (AZERTY, loaded into the test's own display as setxkbmap fr
// would), typed on with xdotool by the letters printed on the keys: Ctrl+Q and M are the keys labelled Q and M,
// not the keys in the places a US keyboard has them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellText.h"
#include "tests/support/WindowedGame.h"
#include "tests/support/XDisplay.h"

namespace fs = std::filesystem;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first letter a key gives in a keymap as xkbcomp writes it ("key <AC01> { ... symbols[Group1]= [ q, Q ] };").
std::string letterOf(const std::string& keymap, const std::string& key) {
    const size_t at = keymap.find("key <" + key + "> {");
    const size_t open = at == std::string::npos ? at : keymap.find("= [", at);
    if (open == std::string::npos) return "";
    const size_t from = keymap.find_first_not_of(' ', open + 3);
    const size_t to = keymap.find_first_of(", ]", from);
    return from == std::string::npos || to == std::string::npos ? "" : keymap.substr(from, to - from);
}

TEST(KeyboardLayout, OnAFrenchKeyboardCtrlQAndMAreTheKeysLabelledSo) {
    XDisplay display;
    if (!display.started()) GTEST_SKIP() << display.error();
    ScratchFolder scratch("kestrin-layout");
    ASSERT_FALSE(scratch.path().empty());
    const fs::path dir = scratch.path();
    {
        WindowedGame game(display.display(), dir);
        // Xvfb keeps its rules' name when given a keymap this way, so the keymap itself is asked: the key in the
        // place of a US keyboard's A must now give the letter q.
        game.x("setxkbmap -layout fr -print | xkbcomp - " + display.display());
        if (letterOf(game.x("xkbcomp -xkb " + display.display() + " -"), "AC01") != "q")
            GTEST_SKIP() << "no French keymap on this display (xkb-data, x11-xkb-utils)";
        ASSERT_TRUE(game.start("1.5 state\n3 state\n30 state\n", "--mute --quit-after 40", 60));
        ASSERT_TRUE(has(game.nextState(), "\"soundOn\":true")) << game.stderrText();
        const std::string window = game.window();
        ASSERT_FALSE(window.empty());
        game.x("xdotool windowactivate --sync " + window);
        // The key labelled A stands where a US keyboard has Q: with Ctrl it must not quit. M mutes.
        game.x("xdotool key ctrl+a m");
        const std::string s = game.nextState();
        EXPECT_TRUE(has(s, "\"time\":3")) << "Ctrl with the key labelled A quit the game";
        EXPECT_TRUE(has(s, "\"soundOn\":false")) << "the key labelled M did not mute: " << s;
        game.x("xdotool key ctrl+q");
        EXPECT_EQ(game.nextState(), "") << "the key labelled Q did not quit with Ctrl";
        EXPECT_EQ(game.finish(), 0) << game.stderrText();
    }
}

}  // namespace
