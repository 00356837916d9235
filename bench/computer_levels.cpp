// bench_computer_levels [--matches N] [--level NAME]
//
// How well the computer plays at each level: whole matches against it (500 a level unless told), in-process on the
// virtual clock, each from its own seed, as the home screen starts them. The person is a script that shoots the
// same drag every turn: a long shot up and to the right, which comes down among the places the blue figure can
// stand and strikes it where it stands in about one match of five (then every time). Prints, per level, how many
// of the computer's shots struck the person, how many shots it took to win the matches it won, and how its
// misses fell: short (before the person) or long (beyond). A match still going after the computer's 40th shot is
// counted as undecided.
//
// Not a timing: the figures are the game's, the same on every machine. It takes well under a minute in Release.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flight/KSArrow.h"
#include "match/KSComputerLevel.h"
#include "match/KSGameView.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"
#include "shell/KestrinAppDelegate.h"
#include "tests/support/BenchSupport.h"

using platform::Point;
using platform::RunLoop;

namespace {

constexpr int kMostComputerShots = 40;
constexpr double kTick = 0.0125;

struct Tally {
    long shots = 0, hits = 0, short_ = 0, long_ = 0;
    long computerWins = 0, personWins = 0, undecided = 0;
    long shotsInWins = 0;
};

// A match against the computer at one level, started as the home screen starts one, in a fresh world.
struct ComputerMatch : bench::LaunchedMatch {
    ComputerMatch(unsigned long long seed, KSComputerLevel level) : LaunchedMatch(seed, KSMatchMode::Computer) {
        game->setComputerLevel(level);
    }

    static void advance(double seconds) {
        RunLoop& loop = RunLoop::main();
        loop.runUntil(loop.now() + seconds);
    }
    // Bounded, so that a fault cannot hang the run.
    static bool until(const std::function<bool()>& done, double most) {
        for (double waited = 0; waited < most && !done(); waited += kTick) advance(kTick);
        return done();
    }
    static bool landed() { return KSArrow::flyCount() == 0; }

    static std::shared_ptr<KSPlayer> figure(int id) {
        for (const auto& p : KSPlayer::players())
            if (p->playerId() == id) return p;
        return nullptr;
    }

    // The person's drag: always the same, drawn down and to the left to shoot up and to the right.
    void personShoots() {
        window->sendTouchBegan({420, 40});
        advance(0.05);
        window->sendTouchMoved({300, 130});
        advance(0.05);
        window->sendTouchMoved({180, 190});
        advance(0.15);
        window->sendTouchEnded({180, 190});
    }
};

// One match; adds what the computer did to the tally.
bool play(unsigned long long seed, KSComputerLevel level, Tally& t) {
    ComputerMatch m(seed, level);
    auto person = ComputerMatch::figure(0);
    if (!person) return false;
    int computerShots = 0;
    while (!m.game->isGameOver()) {
        if (computerShots == kMostComputerShots) {
            ++t.undecided;
            return true;
        }
        m.personShoots();
        if (!ComputerMatch::until(ComputerMatch::landed, 20)) return false;
        if (m.game->isGameOver()) break;
        // The settling delay, then the computer's move: its swing and its shot.
        if (!ComputerMatch::until([] { return KSArrow::flyCount() != 0; }, 4)) return false;
        auto arrows = KSArrow::arrowsInFlight();
        if (arrows.empty()) return false;
        const std::shared_ptr<KSArrow> arrow = arrows.back();
        const float before = person->health();
        if (!ComputerMatch::until(ComputerMatch::landed, 20)) return false;
        ++computerShots;
        ++t.shots;
        if (person->health() < before) {
            ++t.hits;
        } else {
            // The computer shoots from the right: short is to the right of the person's middle.
            const platform::Rect r = person->hitRect();
            (arrow->trackedPoint().x > r.x() + r.width() / 2 ? t.short_ : t.long_)++;
        }
        if (m.game->isGameOver()) break;
        // The settling delay and the pan back to the person.
        ComputerMatch::advance(1.2 + 1.0 + kTick);
    }
    if (person->health() <= 0) {
        ++t.computerWins;
        t.shotsInWins += computerShots;
    } else {
        ++t.personWins;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // No window and no sound device, as in the tests and --headless.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int matches = 500;
    std::vector<KSComputerLevel> levels = {KSComputerLevel::Classic, KSComputerLevel::Easy, KSComputerLevel::Hard,
                                           KSComputerLevel::Master};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--matches") == 0 && i + 1 < argc) {
            matches = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
            auto level = computerLevelNamed(argv[++i]);
            if (!level) {
                std::fprintf(stderr, "bench_computer_levels: no such level: %s\n", argv[i]);
                return 2;
            }
            levels = {*level};
        } else {
            std::fprintf(stderr, "usage: bench_computer_levels [--matches N] [--level classic|easy|hard|master]\n");
            return 2;
        }
    }
    if (matches < 1) {
        std::fprintf(stderr, "bench_computer_levels: at least one match\n");
        return 2;
    }
    std::printf("| level | hit rate per shot | mean shots to win | misses short / long | computer won / person won / "
                "undecided |\n");
    std::printf("| --- | --- | --- | --- | --- |\n");
    for (KSComputerLevel level : levels) {
        Tally t;
        for (int n = 1; n <= matches; ++n) {
            if (!play(static_cast<unsigned long long>(n), level, t)) {
                std::fprintf(stderr, "bench_computer_levels: %s: match %d could not be played\n",
                             computerLevelName(level), n);
                return 1;
            }
        }
        const long misses = t.short_ + t.long_;
        const double rate = t.shots ? 100.0 * static_cast<double>(t.hits) / static_cast<double>(t.shots) : 0;
        std::string toWin = "-";
        if (t.computerWins) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f",
                          static_cast<double>(t.shotsInWins) / static_cast<double>(t.computerWins));
            toWin = buf;
        }
        std::printf("| %s | %.1f %% (%ld of %ld) | %s | %.0f %% / %.0f %% | %ld / %ld / %ld |\n",
                    computerLevelName(level), rate, t.hits, t.shots, toWin.c_str(),
                    misses ? 100.0 * static_cast<double>(t.short_) / static_cast<double>(misses) : 0,
                    misses ? 100.0 * static_cast<double>(t.long_) / static_cast<double>(misses) : 0, t.computerWins,
                    t.personWins, t.undecided);
        std::fflush(stdout);
    }
    return 0;
}
