/*
 * Names levels and finds them again by comparing against those same names, so each spelling stands
 * once.
 */
#include "match/KSComputerLevel.h"

const char* computerLevelName(KSComputerLevel level) {
    switch (level) {
        case KSComputerLevel::Easy: return "easy";
        case KSComputerLevel::Hard: return "hard";
        case KSComputerLevel::Master: return "master";
        case KSComputerLevel::Classic: break;
    }
    return "classic";
}

std::optional<KSComputerLevel> computerLevelNamed(const std::string& name) {
    // A level missing from this list could be named but never found.
    for (KSComputerLevel level :
         {KSComputerLevel::Classic, KSComputerLevel::Easy, KSComputerLevel::Hard, KSComputerLevel::Master})
        if (name == computerLevelName(level)) return level;
    // Matching is exact: "Easy" gives nothing, not Classic.
    return std::nullopt;
}
