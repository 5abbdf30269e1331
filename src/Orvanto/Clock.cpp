/*
 * Supplies time in two forms: one passes straight through to the steady clock, system clock and
 * QTimer, the other keeps its own time and a list of pending timers. In the manual form,
 * schedule() only stores a timer, and advance() moves both clocks and runs the actions.
 */
#include "Orvanto/Clock.h"

#include <QTimer>

#include <algorithm>

namespace orvanto {

Clock::MonotonicTime SystemClock::monotonicNow() const {
    return std::chrono::steady_clock::now();
}

Clock::WallTime SystemClock::wallNow() const {
    return std::chrono::system_clock::now();
}

void SystemClock::schedule(std::chrono::milliseconds delay, QObject* context,
                           std::function<void()> action) {
    QTimer::singleShot(delay, context, std::move(action));
}

ManualClock::ManualClock()
    // A fixed, arbitrary start far from the epoch so "the distant past" stays distinct.
    : monotonic_(std::chrono::hours(1000)),
      wall_(std::chrono::sys_days(std::chrono::year(2024) / 5 / 1) + std::chrono::hours(18)) {}

void ManualClock::schedule(std::chrono::milliseconds delay, QObject* context,
                           std::function<void()> action) {
    timers_.push_back({monotonic_ + delay, nextOrder_++, context, std::move(action)});
}

void ManualClock::advance(std::chrono::milliseconds step) {
    const MonotonicTime target = monotonic_ + step;
    for (;;) {
        // Searched afresh on each pass, because an action may schedule another timer that also
        // falls due within this step.
        auto due =
            std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (due == timers_.end() || due->due > target) {
            break;
        }
        // Taken out of the list before it runs: an action that calls schedule() may reallocate
        // timers_ and invalidate `due`.
        Timer timer = std::move(*due);
        timers_.erase(due);
        wall_ += std::chrono::duration_cast<WallTime::duration>(timer.due - monotonic_);
        monotonic_ = std::max(monotonic_, timer.due);
        if (timer.context) {
            timer.action();
        }
    }
    wall_ += std::chrono::duration_cast<WallTime::duration>(target - monotonic_);
    monotonic_ = target;
}

} // namespace orvanto
