// kestrin_monkey [--seeds FIRST-LAST] [--events N] [--lenient] [--devices]
//
// Plays N random events (10000 unless given) on the whole game for every seed from FIRST to LAST (1-20
// unless given), checking the game's invariants after each. A failing seed prints itself and the event, and
// the program exits with status 1; that seed and count then make a row of tests/hostile/MonkeyTest.cpp.
// --lenient counts the computer's double moves instead of failing on the first (the check that was the one
// known exception before the match's touch gate mend), to see how often they happen. --devices mixes the keys
// and game controllers into the events (half of them), through the controls a window has.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/hostile/Monkey.h"

int main(int argc, char** argv) {
    unsigned long long first = 1, last = 20;
    long events = 10000;
    bool strict = monkey::kComputerCheckFails;
    bool devices = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%llu-%llu", &first, &last) == 1) last = first;
        } else if (std::strcmp(argv[i], "--events") == 0 && i + 1 < argc) {
            events = std::atol(argv[++i]);
        } else if (std::strcmp(argv[i], "--lenient") == 0) {
            strict = false;
        } else if (std::strcmp(argv[i], "--devices") == 0) {
            devices = true;
        } else {
            std::fprintf(stderr, "usage: kestrin_monkey [--seeds FIRST-LAST] [--events N] [--lenient] [--devices]\n");
            return 2;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    long played = 0, doubleMoves = 0, matches = 0, arrows = 0, quits = 0;
    double gameSeconds = 0;
    bool reached[6] = {};
    for (unsigned long long seed = first; seed <= last; ++seed) {
        const monkey::Run run = monkey::play(seed, events, strict, devices);
        quits += run.quits;
        played += run.events;
        doubleMoves += run.doubleMoves;
        matches += run.matches;
        arrows += run.arrows;
        gameSeconds += run.seconds;
        for (int i = 0; i < 6; ++i) reached[i] = reached[i] || run.reached[i];
        if (run.failure) {
            std::printf("monkey: FAILED at %s\n", monkey::describe(*run.failure).c_str());
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const char* const places[] = {"home", "about", "two players", "computer", "practice", "overlay"};
    std::string missed;
    for (int i = 0; i < 6; ++i)
        if (!reached[i]) missed += std::string(" ") + places[i];
    std::printf("monkey: %ld events on seeds %llu-%llu in %.1f s, every check held\n", played, first, last, seconds);
    std::printf("monkey: %.0f s of game time, %ld matches, %ld arrows\n", gameSeconds, matches, arrows);
    if (devices) std::printf("monkey: keys and controllers mixed in; the quit board was picked %ld times\n", quits);
    if (!strict)
        std::printf("monkey: the computer was seen moving twice at once %ld times (not failed: --lenient)\n", doubleMoves);
    if (!missed.empty()) {
        std::printf("monkey: FAILED: never reached%s\n", missed.c_str());
        return 1;
    }
    return 0;
}
