#pragma once

#include <string>

// The JSON object of a "state" script line: what is on screen and the state of the match, if one shows.
std::string stateLineJson();
