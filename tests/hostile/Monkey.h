#pragma once

// The monkey: random touches and waits from a seed, played on the whole game in this process, with the
// game's invariants checked after every event. The same seed plays the same events, so a failing seed is a
// test row that fails the same way.

#include <optional>
#include <string>

namespace monkey {

struct Failure {
    unsigned long long seed = 0;
    long event = 0;           // the number of the event after which a check failed, from 0
    std::string eventText;    // what that event was ("began 300,200 then 0.75 s")
    std::string check;        // which check failed, and how
};

struct Run {
    long events = 0;
    std::optional<Failure> failure;
    // How often the computer was seen moving twice at once, when that check is switched off (--lenient).
    long doubleMoves = 0;
    double seconds = 0;   // of game time played
    long matches = 0;     // matches started
    long arrows = 0;      // arrows loosed
    // The places the run reached, so that a run can show it went everywhere.
    bool reached[6] = {};  // home, about, two, computer, practice, overlay
    long quits = 0;        // times the quit board was picked (with devices; the run goes on)
};

// Whether the check that the computer never makes two moves at once fails a run. It was the one known
// exception until the match's touch gate kept the person's touches off the computer's turn; it is on since.
// Off, it counts its sightings in Run::doubleMoves instead.
constexpr bool kComputerCheckFails = true;

// Launches the game afresh and plays `events` events from `seed`, stopping at the first failed check.
// `computerCheckFails` off counts the computer's double moves instead of failing on the first.
// `devices` mixes in the keys and game controllers (through the same controls a window has): key presses and
// releases of every key the game reads, with and without modifiers, controllers plugged in and pulled out, their
// buttons and axes anywhere in their range.
Run play(unsigned long long seed, long events, bool computerCheckFails = kComputerCheckFails, bool devices = false);

std::string describe(const Failure& f);

}  // namespace monkey
