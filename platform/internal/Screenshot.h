#pragma once

// F12's screenshots: the window's pixels as a PNG in the player's pictures folder.

#include <ctime>
#include <string>

#include "platform/Pixmap.h"

namespace platform {

// The XDG pictures folder ($XDG_PICTURES_DIR, else the one user-dirs.dirs names), if it is there; else the home
// folder; empty when there is neither.
std::string picturesFolder();

// kestrin-YYYYMMDD-HHMMSS.png for that local time.
std::string screenshotName(const std::tm& local);

// Saves the pixels in `folder` under the name for `now`, with -2, -3, … added when that name is taken (two
// shots in one second), whole or not at all, and logs the path; a folder that cannot take it gives one log line.
// The path saved to, or empty with the short reason in `why` when one is asked for ("disk full", …).
std::string saveScreenshot(const Pixmap& pixels, const std::string& folder, std::time_t now,
                           std::string* why = nullptr);

}  // namespace platform
