#pragma once

// Online play from the command line: --host [PORT], --join ADDRESS[:PORT], --relay URL, --room new|CODE.

#include <optional>
#include <string>

#include "platform/CommandLine.h"

// What is wrong with the command line's online options, if anything ("--join: 'x y' is no address").
std::optional<std::string> onlineOptionsProblem(const platform::Options& options);
// Remembers --relay in the settings, and starts hosting or joining when the command line asks: once the game has
// launched. A start that fails is said on standard error and on the online page.
void startOnlineFromCommandLine(const platform::Options& options);
// At the end of the run: the other side is told this one left (a match that ended is left without a word), and
// the network's thread ends once what was queued has gone.
void finishOnline();
