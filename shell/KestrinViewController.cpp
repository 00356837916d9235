/*
 * Allows rotation to either landscape value and refuses every other integer.
 */
#include "shell/KestrinViewController.h"

bool KestrinViewController::shouldAutorotateToInterfaceOrientation(int interfaceOrientation) const {
    return interfaceOrientation == kLandscapeRight || interfaceOrientation == kLandscapeLeft;
}
