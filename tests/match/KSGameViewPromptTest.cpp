// The prompt at the end of a match names the button of the device the player used last.

#include <memory>
#include <string>
#include <vector>

#include "platform/internal/Controls.h"
#include "tests/support/MatchFixture.h"

using platform::Controls;
using platform::KeyPress;
using platform::PadEvent;
using platform::PadLayout;

namespace {

class PromptTest : public MatchFixture {
protected:
    void TearDown() override {
        // The controls are the run's: none may outlive the test.
        controls.reset();
        MatchFixture::TearDown();
    }

    void makeControls() { controls = std::make_unique<Controls>(hooks, Controls::Sink{}, nullptr); }

    // What a player does with a device before the match ends.
    struct Use {
        enum Kind { Keys, Mouse, PlugIn, Press } kind;
        int pad = 0;
        PadLayout layout = PadLayout::Xbox;
    };
    void use(const Use& u) {
        switch (u.kind) {
            case Use::Keys: controls->key(KeyPress{SDL_SCANCODE_TAB}, true, 0); return;
            case Use::Mouse: controls->pointerUsed(); return;
            case Use::PlugIn: controls->pad({PadEvent::Kind::Add, u.pad, 0, false, 0, u.layout}, 0); return;
            case Use::Press:
                controls->pad({PadEvent::Kind::Button, u.pad, SDL_CONTROLLER_BUTTON_DPAD_UP, true}, 0);
                controls->pad({PadEvent::Kind::Button, u.pad, SDL_CONTROLLER_BUTTON_DPAD_UP, false}, 0);
                return;
        }
    }

    // The picture under the result once player 2 has lost.
    std::string promptAtTheEnd() {
        match->setHealth(0, 1);
        const auto& world = match->gameView_->subviews();
        if (world.size() < 2) return "<none>";
        const auto& prompt = world[world.size() - 2];
        // Every prompt is as tall as the tapped one and centred where it is, on player 1's line.
        EXPECT_EQ(prompt->frame().center().x, 230);
        EXPECT_EQ(prompt->frame().y(), 250);
        EXPECT_EQ(prompt->frame().height(), 30);
        EXPECT_GT(prompt->frame().width(), 0) << "the picture was found";
        return pictureOf(prompt);
    }

    platform::GameHooks hooks;
    std::unique_ptr<Controls> controls;
};

TEST_F(PromptTest, NamesTheButtonOfTheDeviceUsedLast) {
    const Use keys{Use::Keys}, mouse{Use::Mouse}, press0{Use::Press, 0}, press1{Use::Press, 1};
    const auto plugIn = [](int pad, PadLayout layout) { return Use{Use::PlugIn, pad, layout}; };
    const struct {
        const char* what;
        std::vector<Use> uses;
        const char* picture;
    } cases[] = {
        {"nothing used yet", {}, "taptocontinue.png"},
        {"the keys", {keys}, "continue-keys.png"},
        {"an Xbox pad", {plugIn(0, PadLayout::Xbox), press0}, "continue-xbox.png"},
        {"a PlayStation pad", {plugIn(0, PadLayout::PlayStation), press0}, "continue-playstation.png"},
        {"a Nintendo pad", {plugIn(0, PadLayout::Nintendo), press0}, "continue-nintendo.png"},
        // Only the device used last counts.
        {"the mouse after the keys", {keys, mouse}, "taptocontinue.png"},
        {"the keys after a pad", {plugIn(0, PadLayout::PlayStation), press0, keys}, "continue-keys.png"},
        {"a pad after the mouse", {mouse, plugIn(0, PadLayout::Nintendo), press0}, "continue-nintendo.png"},
        // Plugging a pad in is not using it.
        {"the keys, then a pad plugged in", {keys, plugIn(0, PadLayout::Nintendo)}, "continue-keys.png"},
        // With two pads, the buttons are those of the one pressed last.
        {"the second of two pads",
         {plugIn(0, PadLayout::Nintendo), plugIn(1, PadLayout::PlayStation), press0, press1},
         "continue-playstation.png"},
        {"the first of two pads",
         {plugIn(0, PadLayout::Nintendo), plugIn(1, PadLayout::PlayStation), press1, press0},
         "continue-nintendo.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeControls();
        startMatch(Mode::Two);
        for (const Use& u : c.uses) use(u);
        EXPECT_EQ(promptAtTheEnd(), c.picture);
        controls.reset();
        discardMatch();
    }
}

TEST_F(PromptTest, WithoutControlsTheMatchEndsWithATap) {
    ASSERT_EQ(Controls::current(), nullptr);
    startMatch(Mode::Computer);
    EXPECT_EQ(promptAtTheEnd(), "taptocontinue.png");
}

}  // namespace
