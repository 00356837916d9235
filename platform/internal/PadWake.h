#pragma once

// What wakes the window's sleep for the game controllers. SDL reads the controllers when it pumps its events,
// but the window sleeps on the display's connection alone (EventWait), so a press of a pad's button would wait
// for the next thing that wakes it. SDL does not hand out its devices' files; the game opens each controller's
// device file once more, read-only, only to be woken when it has something to say (and throws what it reads
// away: SDL reads its own copy), and watches /dev/input for controllers plugged in. A controller without a
// file of its own (a virtual one) is read every few milliseconds while it is there instead. With no controller
// plugged in, nothing of this wakes the game.

#include <optional>
#include <string>
#include <vector>

namespace platform {

class PadWake {
public:
    PadWake();
    ~PadWake();
    PadWake(const PadWake&) = delete;
    PadWake& operator=(const PadWake&) = delete;

    // The device files of the controllers open now (nullopt for one without a file).
    void follow(const std::vector<std::optional<std::string>>& paths);

    // The files to watch for reading while the game sleeps.
    std::vector<int> fds() const;
    // Takes in what woke the sleep (discarding it); after a change in /dev/input the controllers are looked at
    // often for a short while, since SDL hears of a new one only once the system has set it up.
    void drain(double now);
    // The longest the game may sleep without looking at the controllers, in seconds; nullopt: as long as it likes.
    std::optional<double> longestSleep(double now) const;

    static constexpr double kVirtualPadPoll = 0.008;
    static constexpr double kAfterPlugPoll = 0.05, kAfterPlugFor = 2.0;

private:
    int inotify_ = -1;
    std::vector<int> devices_;
    bool pathless_ = false;
    std::optional<double> lookOftenUntil_;
};

}  // namespace platform
