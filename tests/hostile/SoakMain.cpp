// kestrin_soak [--matches N]
//
// Plays N whole matches (300 unless given) in one process, in every mode, some left through the options'
// home button during the settling delay after a shot, and checks that what a match leaves behind is gone:
// live views, timers and animation blocks return to their count after the first match, and resident memory
// after the last match is within 5 % of what it was after the thirtieth. Prints the figures; exit status 1
// when a check fails.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "platform/internal/Animation.h"
#include "player/KSPlayer.h"
#include "shell/KSHomeScreen.h"
#include "shell/KestrinAppDelegate.h"
#include "tests/support/TestWorld.h"

using platform::Point;

namespace {

// Under AddressSanitizer freed memory waits in a quarantine before it is reused, so resident memory grows
// without a leak; there LeakSanitizer answers the question instead, exactly, at the end.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasured = false;
#else
constexpr bool kMemoryIsMeasured = true;
#endif

constexpr Point kModes[] = {{240, 128}, {240, 178}, {240, 227}};  // two players, computer, practice
// The level picker's boards that Vs Computer fades into, Classic to Master: the computer's matches take them in turn.
constexpr Point kLevels[] = {{240, 126}, {240, 174}, {240, 222}, {240, 270}};
constexpr Point kOptionsButton{455, 20};
constexpr Point kHomeArea{40, 285};

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Counts {
    long views, timers, animations;
    bool operator!=(const Counts& o) const { return views != o.views || timers != o.timers || animations != o.animations; }
};

Counts counts() {
    return {platform::View::liveCount(), static_cast<long>(platform::RunLoop::main().timerCount()),
            platform::animation::liveGroups()};
}

class Soak {
public:
    Soak() {
        testworld::reset(testworld::Pictures::KeepTheGamesOwn);
        platform::seedRandom(11);
        platform::setLogSink([](const std::string&) {});
        window_ = KestrinAppDelegate::shared().launch();
        advance(1);
    }
    ~Soak() {
        window_.reset();
        testworld::reset();
    }

    // One whole match; returns false if it could not be brought to its end.
    bool match(int n) {
        const int mode = n % 3;
        tap(kModes[mode]);
        advance(0.6);
        if (mode == 1) {
            tap(kLevels[(n / 3) % 4]);
            advance(0.6);
        }
        auto game = current();
        if (!game) return false;
        // Every seventh match is left through the home button in the settling delay after the first shot.
        const bool leaveEarly = n % 7 == 3;
        shoot();
        if (!waitForArrows()) return false;
        if (leaveEarly || mode == 2) {
            advance(0.3);
            tap(kOptionsButton);
            advance(0.5);
            tap(kHomeArea);
            advance(1);
            ++leftEarly;
            return !current();
        }
        // The rest end as a match ends: the other side takes hits until its health is gone.
        for (int guard = 0; guard < 50 && !game->isGameOver(); ++guard) {
            advance(1.2 + 1.1);
            if (mode == 0) tap({240, 160});  // the turn banner
            for (auto& figure : KSPlayer::players()) {
                if (figure->playerId() != 1) continue;
                figure->hitPoint({20, 60});
            }
            advance(0.5);
            if (!game->isGameOver() && mode == 0) {
                shoot();
                if (!waitForArrows()) return false;
            }
        }
        if (!game->isGameOver()) return false;
        ++ended;
        advance(3);
        tap({240, 160});  // back to the menu
        advance(1);
        return !current();
    }

    // Lets the menu's own glides (the clouds, a fade back) run out, so that what is counted is what stays.
    void settle() {
        for (int i = 0; i < 100 && platform::animation::anyRunning(); ++i) advance(0.1);
    }

private:
    void advance(double seconds) {
        auto& loop = platform::RunLoop::main();
        loop.runUntil(loop.now() + seconds);
    }
    void tap(Point p) {
        window_->sendTouchBegan(p);
        window_->sendTouchEnded(p);
    }
    void shoot() {
        window_->sendTouchBegan({300, 200});
        advance(0.05);
        window_->sendTouchMoved({250, 225});
        advance(0.05);
        window_->sendTouchMoved({200, 250});
        advance(0.15);
        window_->sendTouchEnded({200, 250});
    }
    bool waitForArrows() {
        for (int i = 0; i < 4000 && KSArrow::flyCount() != 0; ++i) advance(0.0125);
        return KSArrow::flyCount() == 0;
    }
    std::shared_ptr<KSGameView> current() const {
        for (const auto& v : KestrinAppDelegate::shared().rootView()->subviews())
            if (auto m = std::dynamic_pointer_cast<KSGameView>(v)) return m;
        return nullptr;
    }

    std::shared_ptr<platform::Window> window_;

public:
    int ended = 0, leftEarly = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int matches = 300;
    if (argc == 3 && std::strcmp(argv[1], "--matches") == 0) matches = std::atoi(argv[2]);
    else if (argc != 1) {
        std::fprintf(stderr, "usage: kestrin_soak [--matches N]\n");
        return 2;
    }
    if (matches < 30) {
        std::fprintf(stderr, "kestrin_soak: at least 30 matches, to compare with the thirtieth\n");
        return 2;
    }
    Soak soak;
    Counts afterFirst{};
    long rssAt30 = 0;
    int failures = 0;
    for (int n = 1; n <= matches; ++n) {
        if (!soak.match(n)) {
            std::printf("soak: FAILED: match %d did not come to its end\n", n);
            return 1;
        }
        soak.settle();
        const Counts now = counts();
        if (n == 1) afterFirst = now;
        else if (now != afterFirst && failures++ < 5)
            std::printf("soak: FAILED: after match %d: %ld views, %ld timers, %ld animations (after the first: %ld, %ld, %ld)\n",
                        n, now.views, now.timers, now.animations, afterFirst.views, afterFirst.timers,
                        afterFirst.animations);
        if (n == 30) rssAt30 = residentKilobytes();
    }
    const long rssAtEnd = residentKilobytes();
    const double growth = 100.0 * static_cast<double>(rssAtEnd - rssAt30) / static_cast<double>(rssAt30);
    std::printf("soak: %d matches; after each: %ld views, %ld timers, %ld animations, as after the first\n", matches,
                afterFirst.views, afterFirst.timers, afterFirst.animations);
    std::printf("soak: %d matches played to their result, %d left through the home button\n", soak.ended,
                soak.leftEarly);
    std::printf("soak: resident memory %ld kB after match 30, %ld kB after match %d (%+.2f %%)\n", rssAt30, rssAtEnd,
                matches, growth);
    if (!kMemoryIsMeasured) {
        std::printf("soak: resident memory not compared under AddressSanitizer (its quarantine holds freed memory)\n");
    } else if (std::fabs(growth) > 5) {
        std::printf("soak: FAILED: resident memory moved more than 5 %%\n");
        return 1;
    }
    return failures ? 1 : 0;
}
