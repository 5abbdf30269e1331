#pragma once
// Time as the controller sees it: a monotonic clock for lifetimes and throttles, the wall
// clock for dates written to the library, and one-shot timers on the main thread. Tests
// replace it with ManualClock so that the toast lifetime and the resume-save throttle are
// checked without sleeping.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

namespace orvanto {

class Clock {
public:
    using MonotonicTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual MonotonicTime monotonicNow() const = 0;
    virtual WallTime wallNow() const = 0;
    // Calls `action` once on the main thread after `delay`, unless `context` is destroyed
    // first. Main thread only.
    virtual void schedule(std::chrono::milliseconds delay, QObject* context,
                          std::function<void()> action) = 0;
};

// steady_clock, system_clock and QTimer.
class SystemClock final : public Clock {
public:
    MonotonicTime monotonicNow() const override;
    WallTime wallNow() const override;
    void schedule(std::chrono::milliseconds delay, QObject* context,
                  std::function<void()> action) override;
};

// Time that moves only when advance() is called; timers fire from advance(), in due order.
class ManualClock final : public Clock {
public:
    ManualClock();
    MonotonicTime monotonicNow() const override { return monotonic_; }
    WallTime wallNow() const override { return wall_; }
    void schedule(std::chrono::milliseconds delay, QObject* context,
                  std::function<void()> action) override;

    // Moves both clocks forward and runs every timer that became due, earliest first.
    void advance(std::chrono::milliseconds step);
    std::size_t pendingTimers() const { return timers_.size(); }

private:
    struct Timer {
        MonotonicTime due;
        std::uint64_t order;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    MonotonicTime monotonic_;
    WallTime wall_;
    std::uint64_t nextOrder_ = 0;
    std::vector<Timer> timers_;
};

} // namespace orvanto
