#pragma once

#include "platform/Keys.h"

// Where the keys' touches go on whichever screen is shown: the match's, or the home screen's; and the menus'
// focus, which the arrows, Tab and a controller move.
platform::KeyTargets kestrinKeyTargets();

// M: turns the game's one sound switch, the options overlay's tick, on any screen, and says so in the log.
void toggleGameSound();
