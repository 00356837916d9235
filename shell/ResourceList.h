#pragma once

// Every file the game loads: the one list that the start-up check, the placeholders for pictures that do not
// decode, and the resource tests all read.

#include <string>
#include <vector>

#include "platform/App.h"

struct ResourcePicture {
    std::string path;   // as the game names it, the scale-1 file (the @2x and @3x files sit beside it)
    int width, height;  // in points: the pixels of the scale-1 file
    bool sprite;        // rotated or mirrored by the renderer: keeps a clear 1-pixel border
};

// The colours a figure may wear, each a folder under "colors/".
extern const char* const kResourceColours[5];

std::vector<ResourcePicture> resourcePictures();
// The sound ids, each a file "ID.aiff".
std::vector<std::string> resourceSounds();
// What the platform checks at start-up and how big each picture must be drawn if its file does not decode.
std::vector<platform::ResourceFile> resourceFiles();
