#pragma once

// How well the computer plays: Classic is the computer as it always was (a fixed power and an elevation drawn
// from a narrow band); Easy, Hard and Master aim at the player, from roughly to within a shot or two.

#include <optional>
#include <string>

enum class KSComputerLevel { Classic, Easy, Hard, Master };

// The level's name as the command line, the state line and settings.ini write it: "classic", "easy", "hard",
// "master".
const char* computerLevelName(KSComputerLevel level);
std::optional<KSComputerLevel> computerLevelNamed(const std::string& name);
