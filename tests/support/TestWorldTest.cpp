// The test world: each piece of shared state a test can change is named as left over, and reset() puts it back.
// A piece that reset() forgot would let one test's change reach the next.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Audio.h"
#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/View.h"
#include "player/KSPlayer.h"
#include "shell/KestrinAppDelegate.h"
#include "sound/KSSoundManager.h"
#include "tests/support/FakeMatch.h"
#include "tests/support/TestWorld.h"

namespace {

// Ends each line with a newline, so an empty list gives "" and a failing check prints one leftover
// per line.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// Runs every row through the same steps: reset, change, look for the change by name, reset, let
// go, look for anything at all. A new check in leftovers() needs a row here to be covered.
TEST(TestWorld, EachChangeIsNamedAsLeftOverAndResetPutsItBack) {
    // Each change returns what a test would hold until its fixture goes, after its last reset.
    const struct {
        const char* change;
        // The type is erased so that one table can hold figures, matches and timers alike; a
        // change that leaves no object to hold returns nullptr.
        std::function<std::shared_ptr<const void>()> make;
        // Part of the line leftovers() gives for this change, so rewording that line there means
        // rewording it here.
        const char* named;
    } cases[] = {
        {"the clock moved", [] { platform::RunLoop::main().advanceBy(1); return nullptr; }, "clock is at 1"},
        {"a timer pending",
         [] { return platform::Timer::scheduledForClass(5, [](platform::Timer&) {}); }, "timer or an animation"},
        {"an open animation block", [] { platform::View::beginAnimations("open"); return nullptr; },
         "animation block is open"},
        {"an arrow in flight",
         [] {
             auto match = std::make_shared<FakeMatch>();
             FakeMatch::makeCurrent(match);
             match->loose({100, 100}, 200, 0);
             return match;
         },
         "arrows are in flight"},
        {"a figure", [] { return KSPlayer::create(platform::Rect(0, 0, 80, 145), "red"); }, "figures are alive"},
        {"a match",
         [] {
             auto game = KSGameView::create(platform::Rect(0, 0, 480, 320));
             game->load();
             return game;
         },
         "a match is alive"},
        {"an options screen", [] { return KSOptionsScreen::create(platform::Rect(0, 0, 480, 320)); },
         "options screen is alive"},
        {"a launched game", [] { return KestrinAppDelegate::shared().launch(); }, "the application has a window"},
        {"the sound table", [] { KSSoundManager::init(); return nullptr; }, "the sound table is loaded"},
        {"the sound switched off", [] { KSSoundManager::setSoundOn(false); return nullptr; }, "sound is switched off"},
        {"the sound paused", [] { platform::Audio::setPaused(true); return nullptr; }, "the sound is paused"},
        {"the resource folder", [] { platform::Bundle::setResourceDirectory("/tmp"); return nullptr; },
         "the resource folder is /tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        testworld::reset();
        // Held in a variable because a temporary would be gone before leftovers() looks.
        auto held = c.make();
        // Other lines may stand beside the named one, since one change can leave several things
        // behind.
        EXPECT_NE(joined(testworld::leftovers()).find(c.named), std::string::npos) << joined(testworld::leftovers());
        testworld::reset();
        // Let go only after the reset, so the check below also covers whatever the object's
        // destruction changes in a world already put back.
        held.reset();
        EXPECT_EQ(joined(testworld::leftovers()), "");
    }
}

// What leftovers() cannot see, reset() puts back all the same.
TEST(TestWorld, ResetAlsoPutsBackTheSeedThePictureScaleAndTheLog) {
    testworld::reset();
    const int first = platform::random();
    platform::seedRandom(99);
    // Moves the generator on from seed 99, so the next draw equals the first only if reset()
    // seeded it again.
    platform::random();
    testworld::reset();
    EXPECT_EQ(platform::random(), first);

    platform::Image::setPreferredScale(3);
    auto sharp = platform::Image::named("target.png");
    ASSERT_TRUE(sharp);
    // Shows that scale 3 really took effect; without it, the check for scale 1 below could pass
    // with nothing put back.
    EXPECT_EQ(sharp->scale(), 3);
    testworld::reset();
    auto plain = platform::Image::named("target.png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scale(), 1);

    std::vector<std::string> caught;
    // The sink refers to a local, so it must be replaced before the test returns; the reset below
    // does that.
    platform::setLogSink([&](const std::string& line) { caught.push_back(line); });
    testworld::reset();
    ::testing::internal::CaptureStderr();
    platform::logLine("after the reset");
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(caught.empty()) << "the log goes back to standard error";
}

}  // namespace
