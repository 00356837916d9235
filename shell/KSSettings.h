#pragma once

// What the game keeps between runs, in $XDG_CONFIG_HOME/kestrin/settings.ini (else ~/.config/kestrin/): the
// effects volume, the sound switch (the overlay's tick and M), each player's bow and colour, the computer's
// level and the relay's address. A headless run neither reads nor writes it, so every script starts from the
// defaults; --reset-settings starts from them too and forgets the file.

#include <string>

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
};
