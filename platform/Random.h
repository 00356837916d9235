#pragma once

namespace platform {

// Random integers from 0 to 2^31 − 1. The same seed gives the same sequence.
int random();
void seedRandom(unsigned long long seed);

}  // namespace platform
