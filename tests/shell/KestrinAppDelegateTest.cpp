/*
 * Checks what the launched application leaves in place, then launches it a second time from a
 * scratch resource folder to see the order of its log lines. Both tests work on the window, root
 * view, home screen and log that the LaunchedGame fixture supplies. The second also changes state
 * shared by the whole process, the bundle's resource directory and the image cache.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>
#include <fstream>

#include "platform/Bundle.h"
#include "tests/support/LaunchedGame.h"

using namespace shelltest;
using platform::Rect;

namespace {

class StartUp : public LaunchedGame {};

TEST_F(StartUp, RootViewHoldsOnlyTheHomeScreenInTheShownWindow) {
    auto& delegate = KestrinAppDelegate::shared();
    ASSERT_TRUE(root());
    EXPECT_EQ(root()->frame(), Rect(0, 0, 480, 320));
    ASSERT_EQ(root()->subviews().size(), 1u);
    EXPECT_EQ(root()->subviews().front(), home());
    EXPECT_EQ(delegate.viewController()->view(), root());
    ASSERT_EQ(delegate.window(), window);
    ASSERT_FALSE(window->subviews().empty());
    EXPECT_EQ(window->subviews().back(), root());
    EXPECT_FALSE(window->isHidden());
}

TEST_F(StartUp, SoundTableIsCompleteBeforeTheHomeScreenIsBuilt) {
    // In a resource folder with the sounds but no pictures, the home screen's first missing picture is
    // logged: every sound line must come before it.
    auto dir = std::filesystem::temp_directory_path() / ("kestrin-startup-order-" + std::to_string(::getpid()));
    // The process id in the name keeps test programs running side by side out of each other's
    // folder. A folder left over under the same name is accepted, and its copies are overwritten
    // below.
    std::filesystem::create_directories(dir);
    for (const char* id : {"AXE_SINGLE_AXE_H_HB010903", "BowAndArrow1_SS01_20_1", "light-wind-and-birds-loop",
                           "Male_Death_Grunt01", "VB01_22_03_Grunt_Winded", "Whoosh_Arrow_Feather.8"}) {
        std::filesystem::copy_file(std::filesystem::path(KESTRIN_SOURCE_DIR) / "resources" / (std::string(id) + ".aiff"),
                                   dir / (std::string(id) + ".aiff"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::string saved = platform::Bundle::resourceDirectory();
    platform::Bundle::setResourceDirectory(dir.string());
    // A picture decoded by an earlier launch could otherwise come from the cache, and its absence
    // from the folder would go unlogged.
    platform::Image::clearCache();
    log.clear();
    KestrinAppDelegate::shared().launch();
    // Put back before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would inherit the scratch folder.
    platform::Bundle::setResourceDirectory(saved);
    platform::Image::clearCache();

    long lastSound = -1, firstPicture = -1;
    // Keeps the highest index of a sound line and the lowest of a picture line, so one comparison
    // covers them all: sounds at 0 to 5 and the picture at 6 compare as 5 < 6.
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("sound file path: ", 0) == 0) lastSound = static_cast<long>(i);
        if (firstPicture < 0 && log[i].find("loading.png") != std::string::npos) firstPicture = static_cast<long>(i);
    }
    EXPECT_EQ(KSSoundManager::sounds().size(), 6u);
    ASSERT_GE(lastSound, 0);
    ASSERT_GE(firstPicture, 0) << "the missing loading picture should be logged";
    EXPECT_LT(lastSound, firstPicture);
    std::filesystem::remove_all(dir);
}

}  // namespace
