#pragma once

#include "platform/Keys.h"

// Where the keys' touches go on whichever screen is shown: the match's, or the home screen's.
platform::KeyTargets kestrinKeyTargets();
