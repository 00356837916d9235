#pragma once

// The window as the player left it (size, position, full screen), kept in window.ini in the user's
// configuration folder between runs: its text and its file. What the player chose in the game is kept beside
// it, in settings.ini (KSSettings). (WindowSettings turns it into the first window.)

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

struct WindowPlacement {
    int width = 0, height = 0;  // window units, of the window's own area when it was last a window
    std::optional<int> x, y;    // its outer corner (the frame's, title bar and border included), where it opens
    bool fullscreen = false;
    bool operator==(const WindowPlacement&) const = default;
};

// The most window.ini is read of: the game writes about a hundred bytes, so anything larger is not its file.
constexpr size_t kWindowSettingsLimit = 4096;
// What a window can be on any display (X11 counts in 16 bits): a size from 1 to 32767, a corner from -32768 to
// 32767. A file with anything else is garbled.
constexpr int kLargestWindowSide = 32767;
constexpr int kFarthestWindowCorner = 32768;

// The file's text, or nullopt with the reason when it is not one this game wrote.
std::optional<WindowPlacement> parseWindowSettings(const std::string& text, std::string& error);
std::string formatWindowSettings(const WindowPlacement& placement);

// $XDG_CONFIG_HOME/kestrin/window.ini, else ~/.config/kestrin/window.ini; empty when there is no home either.
std::string windowSettingsPath();
// The saved placement, if a usable one is there. A missing file is nothing to say; one that is not a regular file
// of at most kWindowSettingsLimit bytes (a named pipe, a device, a folder, a huge file), cannot be read or makes
// no sense gives one log line and is ignored. It never blocks.
std::optional<WindowPlacement> loadWindowSettings(const std::string& path);
// Writes the file whole or not at all, making its folder; a failure gives one log line and nothing else.
bool saveWindowSettings(const std::string& path, const WindowPlacement& placement);

}  // namespace platform
