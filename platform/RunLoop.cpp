#include "platform/RunLoop.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/Animation.h"

namespace platform {

namespace {

// Clocks advanced by repeated steps of 0.0125 s drift from start + n × interval by a few ulps; a due time this
// close to the target counts as reached, so such a step neither misses nor doubles a slot.
constexpr double kTolerance = 1e-9;

// A repeating timer of interval 0 would fire forever within one advance.
constexpr double kMinimumRepeatInterval = 1e-4;

// Due times are kept on a grid of nanoseconds, so that slots that coincide in exact arithmetic (the 96th of a
// 0.0125 s timer and a 1.2 s timer) coincide in floating point too and fall back on scheduling order.
double onGrid(double t) { return std::nearbyint(t * 1e9) / 1e9; }

bool later(const auto& x, const auto& y) { return x.due > y.due || (x.due == y.due && x.order > y.order); }

}  // namespace

RunLoop& RunLoop::main() {
    // Never destroyed: views held by the game's statics may still let go of timers while the program exits.
    static RunLoop* loop = new RunLoop;
    return *loop;
}

void RunLoop::push(Entry entry) {
    queue_.push_back(std::move(entry));
    std::push_heap(queue_.begin(), queue_.end(), [](const Entry& x, const Entry& y) { return later(x, y); });
}

void RunLoop::siftDownFront() {
    const size_t n = queue_.size();
    Entry moving = std::move(queue_.front());
    size_t i = 0;
    for (size_t child = 1; child < n; child = 2 * i + 1) {
        if (child + 1 < n && later(queue_[child], queue_[child + 1])) ++child;
        if (!later(moving, queue_[child])) break;
        queue_[i] = std::move(queue_[child]);
        i = child;
    }
    queue_[i] = std::move(moving);
}

RunLoop::Entry RunLoop::pop() {
    std::pop_heap(queue_.begin(), queue_.end(), [](const Entry& x, const Entry& y) { return later(x, y); });
    Entry entry = std::move(queue_.back());
    queue_.pop_back();
    return entry;
}

bool RunLoop::isStale(const Entry& entry) const {
    if (entry.group) return entry.group->fired || entry.due != entry.group->due;
    const Timer& timer = *entry.timer;
    return !timer.valid_ || timer.paused_ || entry.due != timer.fireDate_ ||
           (timer.hasTarget_ && timer.target_.expired());
}

void RunLoop::pause(Timer& timer) {
    // Its entry stays in the heap, stale while the timer is paused, and is dropped when it comes up.
    if (timer.repeats_ && timer.isValid()) timer.paused_ = true;
}

unsigned long long RunLoop::resume(const std::shared_ptr<Timer>& timer) {
    if (!timer || !timer->paused_) return 0;
    Timer& t = *timer;
    t.paused_ = false;
    if (!t.isValid()) return 0;
    // The first slot still ahead, as a firing at now() would find it.
    const unsigned long long fired = t.n_;
    unsigned long long next = fired + 1;
    double behind = std::floor((now_ + kTolerance - t.start_) / t.interval_) + 1;
    if (behind > static_cast<double>(next)) next = static_cast<unsigned long long>(behind);
    while (onGrid(t.start_ + static_cast<double>(next) * t.interval_) <= now_ + kTolerance) ++next;
    while (next > fired + 1 && onGrid(t.start_ + static_cast<double>(next - 1) * t.interval_) > now_ + kTolerance)
        --next;
    t.n_ = next - 1;
    t.fireDate_ = onGrid(t.start_ + static_cast<double>(next) * t.interval_);
    // The entry left in the heap at pausing may carry this same due time and come alive again: whichever of the
    // two comes up first fires and moves the timer on, which leaves the other stale. The timer fires once.
    push({t.fireDate_, t.seq_, timer, nullptr});
    return t.n_ - fired;
}

void RunLoop::add(const std::shared_ptr<Timer>& timer, double interval, bool repeats) {
    if (!(interval >= 0)) interval = 0;
    if (repeats) interval = std::max(interval, kMinimumRepeatInterval);
    timer->interval_ = interval;
    timer->start_ = now_;
    timer->fireDate_ = onGrid(now_ + interval);
    timer->repeats_ = repeats;
    timer->seq_ = ++sequence_;
    push({timer->fireDate_, timer->seq_, timer, nullptr});
}

void RunLoop::addAnimationEnd(const std::shared_ptr<AnimationGroup>& group) {
    group->due = onGrid(group->due);
    if (group->seq == 0) group->seq = ++sequence_;
    push({group->due, group->seq, nullptr, group});
}

size_t RunLoop::timerCount() const {
    return static_cast<size_t>(std::count_if(queue_.begin(), queue_.end(),
                                             [this](const Entry& e) { return e.timer && !isStale(e); }));
}

std::optional<double> RunLoop::nextDeadline() const {
    std::optional<double> earliest;
    for (const Entry& e : queue_)
        if (!isStale(e) && (!earliest || e.due < *earliest)) earliest = e.due;
    return earliest;
}

void RunLoop::advanceTo(double t) {
    if (t < now_) return;
    const unsigned long long epoch = epoch_;
    while (!queue_.empty() && queue_.front().due <= t + kTolerance) {
        if (queue_.front().group) {
            Entry entry = pop();
            if (isStale(entry)) continue;
            now_ = std::clamp(entry.due, now_, t);
            animation::groupEnded(entry.group);
        } else {
            // Held for the call: a reset inside the action drops the queue, not the timer whose action runs.
            std::shared_ptr<Timer> held = queue_.front().timer;
            Timer& timer = *held;
            if (timer.valid_ && timer.hasTarget_ && timer.target_.expired()) timer.valid_ = false;
            if (isStale(queue_.front())) {
                pop();
                continue;
            }
            now_ = std::clamp(queue_.front().due, now_, t);
            if (timer.repeats_) {
                // The next slot after t: a timer that fell behind fires once now and skips the slots it missed.
                unsigned long long slot = timer.n_ + 1;
                unsigned long long next = slot + 1;
                double behind = std::floor((t + kTolerance - timer.start_) / timer.interval_) + 1;
                if (behind > static_cast<double>(next)) next = static_cast<unsigned long long>(behind);
                while (timer.start_ + static_cast<double>(next) * timer.interval_ <= t + kTolerance) ++next;
                timer.n_ = next - 1;
                timer.fireDate_ = onGrid(timer.start_ + static_cast<double>(next) * timer.interval_);
                // The entry moves on to the next slot where it stands, before the action: one pass down the heap
                // instead of a pop and a push. Should the action invalidate the timer, the entry is skipped there.
                queue_.front().due = timer.fireDate_;
                siftDownFront();
                if (timer.action_) timer.action_(timer);
            } else {
                pop();
                if (timer.action_) timer.action_(timer);
                if (epoch != epoch_) return;
                timer.valid_ = false;
            }
        }
        if (epoch != epoch_) return;
    }
    now_ = t;
}

void RunLoop::runUntil(double t) { runUntil(t, {}); }

void RunLoop::runUntil(double t, const std::function<bool()>& interrupted) {
    if (t < now_) return;
    const unsigned long long epoch = epoch_;
    while (auto deadline = nextDeadline()) {
        if (*deadline > t + kTolerance) break;
        if (interrupted && interrupted()) return;
        advanceTo(std::clamp(*deadline, now_, t));
        if (epoch != epoch_) return;
    }
    advanceTo(t);
}

void RunLoop::reset(double t) {
    std::vector<Entry> dropped;
    dropped.swap(queue_);
    ++epoch_;
    now_ = t;
    for (Entry& e : dropped) {
        if (e.timer) e.timer->valid_ = false;
        if (e.group) e.group->fired = true;
    }
    animation::resetBlocks();
    // Destroying the dropped timers' actions may destroy views; the loop is already clean by then.
    dropped.clear();
}

}  // namespace platform
