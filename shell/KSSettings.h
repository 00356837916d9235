#pragma once

// What the game keeps between runs, in $XDG_CONFIG_HOME/kestrin/settings.ini (else ~/.config/kestrin/): the
// effects volume, the sound switch (the overlay's tick and M), each player's bow and colour, the computer's
// level and the relay's address. A headless run neither reads nor writes it, so every script starts from the
// defaults; --reset-settings starts from them too and forgets the file.

#include <cstddef>
#include <string>
#include <vector>

#include "match/KSComputerLevel.h"

struct KSSettings {
    float sfxVolume = 1.0f;
    bool soundOn = true;
    std::string bow[2] = {"bow", "bow"};      // "bow" or "crossbow", by player id
    std::string color[2] = {"red", "blue"};   // one of the five colour names, by player id
    KSComputerLevel computer = KSComputerLevel::Classic;
    std::string relay;                        // the online relay's address, once there is one

    bool operator==(const KSSettings&) const = default;

    // The settings of this run: read at launch (see load), changed by the game, written when they change.
    static KSSettings& current();
    // Reads the kept settings into current() as the run starts (the defaults headless, with --reset-settings, or
    // when there is no file); with --reset-settings the file is removed.
    static void load();
    // Writes current() to the file, whole or not at all; nothing headless.
    static void save();
    // Back to the defaults, in memory only (the tests' reset).
    static void resetForTests();

    // Only the game itself keeps its settings in the file (its main turns this on): any other program that
    // launches the game in its own process, a test or a benchmark, starts from what current() holds and writes
    // nothing, whatever the user's configuration folder holds.
    static void setKeptInFile(bool kept);

    // The file: where it is, its text, and reading and writing it whole.
    static constexpr size_t kFileLimit = 4096;  // the game writes about two hundred bytes
    static std::string filePath();
    static std::string format(const KSSettings& settings);
    // The settings a text holds. Every value is checked; a key that is garbled keeps its default and adds a
    // short phrase to `problems` ("volume 'loud' is not a number from 0 to 1"). A text that is no settings file at
    // all (no [settings] section, a line that is no setting) gives the defaults and one phrase.
    static KSSettings parse(const std::string& text, std::vector<std::string>& problems);
    // The settings in the file at `path`: the defaults for a missing file, and for one that is refused or
    // garbled (or the keys that are) with one log line naming the file and what was wrong. `clean` says whether
    // the file was there and read without a problem.
    static KSSettings readFrom(const std::string& path, bool* clean = nullptr);
    // Writes the file whole or not at all; false with the reason.
    static bool writeTo(const std::string& path, const KSSettings& settings, std::string& why);

    // The names a value may take.
    static bool isBowName(const std::string& name);
    static bool isColorName(const std::string& name);
};
