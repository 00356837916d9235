#pragma once

#include <optional>

namespace platform {

// The game's time in a window: real seconds since launch, less every stretch in which the window could not be
// seen and every stall of the process. While it is stopped the game's time stands still, and it goes on from the same reading when the window
// comes back, so that nothing in the game sees the gap.
class GameClock {
public:
    double now(double real) const { return (stoppedAt_ ? *stoppedAt_ : real) - paused_; }
    bool isStopped() const { return stoppedAt_.has_value(); }
    void stop(double real) {
        if (!stoppedAt_) stoppedAt_ = real;
    }
    void resume(double real) {
        if (!stoppedAt_) return;
        if (real > *stoppedAt_) paused_ += real - *stoppedAt_;
        stoppedAt_.reset();
    }
    // Takes a stretch of real time that has just passed out of the game's time, as if the window had been away
    // for it (a stall of the whole process).
    void skip(double seconds) {
        if (!stoppedAt_ && seconds > 0) paused_ += seconds;
    }

private:
    double paused_ = 0;
    std::optional<double> stoppedAt_;
};

}  // namespace platform
