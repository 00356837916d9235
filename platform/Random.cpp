#include "platform/Random.h"

#include <random>

namespace platform {

namespace {

std::mt19937& generator() {
    static std::mt19937 engine;
    return engine;
}

}  // namespace

int random() { return static_cast<int>(generator()() >> 1); }

void seedRandom(unsigned long long seed) {
    // Both halves of the seed count, so that seeds taken from the clock in nanoseconds stay distinct.
    std::seed_seq sequence{static_cast<unsigned>(seed & 0xffffffffu), static_cast<unsigned>(seed >> 32)};
    generator().seed(sequence);
}

}  // namespace platform
