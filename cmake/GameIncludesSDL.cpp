// A game file that reaches for SDL. It must not compile: the game goes through platform/ (see the
// GameCodeCannotIncludeSDL test in CMakeLists.txt, which builds this file and expects the compiler to stop).

#include "platform/View.h"

#include <SDL.h>

int gameReachesForSDL() { return SDL_Init(0); }
