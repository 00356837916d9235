#include "shell/KSSettings.h"

namespace {
KSSettings gCurrent;
}  // namespace

KSSettings& KSSettings::current() { return gCurrent; }

// The file is not read or written yet: every run starts from the defaults.
void KSSettings::load() { gCurrent = KSSettings{}; }
void KSSettings::save() {}
void KSSettings::resetForTests() { gCurrent = KSSettings{}; }
