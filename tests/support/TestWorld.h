#pragma once

// The one world every test and every benchmark starts from, and that every test leaves behind: what the platform
// and the game keep between one match and the next (or one test and the next), put back as a fresh process has
// it. reset() is the only place that knows the whole list; a fixture that changes any of it calls reset() again
// when it is done, and the test program checks after every test that nothing was left changed.

#include <string>
#include <vector>

namespace testworld {

// The seed the random numbers start from after a reset. Fixtures that depend on particular draws seed their own.
constexpr unsigned long long kSeed = 1;

// What becomes of the pictures already decoded. Tests start from an empty cache. A benchmark that builds match
// after match keeps the pictures of the game's own folder at scale 1, as the running game keeps them, so that it
// measures the match and not the picture decoder; any other folder or scale empties the cache all the same.
enum class Pictures { Forget, KeepTheGamesOwn };

// Puts back, in this order so that nothing left over can act on what is put back already:
//   - the run loop: no timers, no animations, no open animation block, the clock at 0;
//   - the arrows in flight and their shared timer;
//   - the match link (no stand-in match), the player registry and its current player;
//   - the application delegate (no window, view controller or root view), and with it any match it showed;
//   - the sound table (empty) and the sound device (open on the silent dummy driver);
//   - the resource folder (the game's own), the preferred picture scale (1), the image cache (see Pictures) and
//     the expected sizes of pictures that do not decode (none);
//   - the log going to standard error, and the random numbers at kSeed.
void reset(Pictures pictures = Pictures::Forget);

// What a test changed and did not put back, one line each; empty when the world is as reset() leaves it.
std::vector<std::string> leftovers();

}  // namespace testworld
