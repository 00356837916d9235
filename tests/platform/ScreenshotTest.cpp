// F12's screenshots: the folder they go to, their names, and a folder that cannot take them.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/Pixmap.h"
#include "platform/internal/Screenshot.h"
#include "tests/support/DriverFixture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

TEST(Screenshot, TheNameCarriesTheDateAndTime) {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so month 0 comes out as 01. The one-digit
    // fields show the zero padding: 3, 4, 5 give 030405.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(screenshotName(t), "kestrin-20260102-030405.png");
}

TEST_F(Driver, ThePicturesFolderComesFromTheUserDirsElseHome) {
    const fs::path home = dir_ / "home";
    // Made on disk because a folder that is named but absent gives way to home, as Gone does
    // below.
    fs::create_directories(home / "Bilder");
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv noPictures("XDG_PICTURES_DIR", "");
    // Absent, not merely empty, while the cases below run.
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(picturesFolder(), home.string()) << "no user-dirs.dirs";

    fs::create_directories(dir_ / "config");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // picturesFolder() reads it.
    std::ofstream(dir_ / "config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                        << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(picturesFolder(), (home / "Bilder").string());

    std::ofstream(dir_ / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Gone\"\n";
    EXPECT_EQ(picturesFolder(), home.string()) << "a named folder that is not there";

    // The file still names Gone, so this answer can only come from the variable.
    ScopedEnv pictures("XDG_PICTURES_DIR", (home / "Bilder").c_str());
    EXPECT_EQ(picturesFolder(), (home / "Bilder").string());
}

TEST_F(Driver, AShotIsSavedUnderItsTimeAndAFolderThatCannotTakeItIsOneLine) {
    Pixmap pixels;
    pixels.width = 3;
    pixels.height = 2;
    // One value for each pixel: 3 * 2 = 6.
    pixels.pixels.assign(6, 0x336699ffu);
    // Read once and passed to both saves, so the expected name cannot slip into the next second
    // and the second save meets a name already taken.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string first = saveScreenshot(pixels, dir_.string(), now);
    EXPECT_EQ(first, (dir_ / screenshotName(local)).string());
    EXPECT_TRUE(fs::exists(first));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(first), std::string::npos) << "the log says where it went";
    // A second shot in the same second does not replace the first.
    const std::string second = saveScreenshot(pixels, dir_.string(), now);
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(second));

    // Emptied so that the count below covers the failed save alone.
    log_.clear();
    std::ofstream(path("file")) << "not a folder";
    EXPECT_EQ(saveScreenshot(pixels, path("file"), now), "");
    EXPECT_EQ(log_.size(), 1u);
    log_.clear();
    EXPECT_EQ(saveScreenshot(pixels, "", now), "");
    EXPECT_EQ(log_.size(), 1u);
}

}  // namespace
