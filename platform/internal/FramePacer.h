#pragma once

// When the window may show its next frame: at most once a refresh of the display, on a grid of refreshes. A
// frame shown on time moves the grid on by exactly one refresh, however late the loop woke for it (the wait
// rounds up to whole milliseconds, and drawing takes its own time), so that a flight's frames come at the
// display's own rate rather than a refresh plus the lateness each time. A frame that comes off the grid (the
// first, one after an idle spell, one more than half a refresh late, or one the window forces) starts a new grid
// from itself.
namespace platform {

class FramePacer {
public:
    explicit FramePacer(double interval) : interval_(interval) {}

    // Whether a frame drawn at `now` would be on time; a millisecond early counts, as the wait rounds to whole
    // milliseconds.
    bool due(double now) const { return !started_ || now >= next_ - kEarly; }
    // The time of the next frame on the grid; meaningless before the first.
    double next() const { return next_; }
    // A frame was shown at `now`, drawing began.
    void shown(double now) {
        if (started_ && now >= next_ - kEarly && now < next_ + interval_ / 2) next_ += interval_;
        else next_ = now + interval_;
        started_ = true;
    }

private:
    static constexpr double kEarly = 0.001;
    double interval_;
    double next_ = 0;
    bool started_ = false;
};

}  // namespace platform
