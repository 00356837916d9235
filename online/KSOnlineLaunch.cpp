#include "online/KSOnlineLaunch.h"

// Online play from the command line comes with the network.
std::optional<std::string> onlineOptionsProblem(const platform::Options&) { return std::nullopt; }
void startOnlineFromCommandLine(const platform::Options&) {}
void finishOnline() {}
