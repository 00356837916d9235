#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Work that another thread (the network's) hands to the game's thread. The drivers run it between two events, in
// the order it was posted, and sleep on postedWorkFd() so that a message from the network wakes an idle game at
// once and nothing else does.
//
// Thread-safe: postToGame may be called from any thread; runPosted only from the game's.
void postToGame(std::function<void()> work);
// Runs everything posted before the call (work that posts more leaves it for the next call). Returns how many ran.
size_t runPosted();
// Whether work is waiting.
bool hasPostedWork();
// A file descriptor that is readable while work is waiting (an eventfd), for the drivers' sleep.
int postedWorkFd();
// Called (on the posting thread) whenever work arrives in an empty inbox, for a sleep that cannot watch the file
// descriptor (SDL's own wait, woken by an event). Null: none.
void setPostedWorkWaker(void (*waker)());
// Drops whatever is waiting without running it (the tests' reset, and the end of a run).
void dropPosted();

}  // namespace platform
