#pragma once
// The one playback clock. Both renderers present their samples when this clock passes the
// samples' presentation times.
//
// Timebases: while an audio device is running (the audio renderer reports every callback),
// the clock follows the frames the device has consumed, so picture and sound cannot drift
// apart whatever the device's real speed. Without reports (no audio output, or the device
// stalled for longer than kDeviceStallTimeout) it runs on the monotonic clock. Switching
// between the two keeps the clock's value continuous.
//
// Device model: after a callback has handed the device `framesWritten` frames in total, the
// frame being heard is framesWritten − latencyFrames (latency = the device buffer). Between
// callbacks the heard position advances at the device rate on the monotonic clock, but never
// past framesWritten, so the clock never runs ahead of what was actually handed over.
//
// setRate(rate, time) while the device runs takes effect at the first frame of the next
// callback: the clock holds `time` until that frame is heard, then advances with the
// device. That way sound for `time` is never skipped because it was already too late.
//
// Threads: every member function may be called from any thread; one small lock guards the
// state and is held only for O(1) arithmetic (the audio thread takes it twice per callback).

#include "MediaPlatform/MediaTime.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace orvanto {

class RenderSynchronizer {
public:
    // Monotonic time in nanoseconds. Injected so tests can drive the clock deterministically.
    using MonotonicClock = std::function<std::int64_t()>;
    static std::int64_t steadyNanoseconds();

    // Without device reports for this long, the clock falls back to the monotonic clock.
    static constexpr std::chrono::milliseconds kDeviceStallTimeout{250};

    explicit RenderSynchronizer(MonotonicClock clock = steadyNanoseconds);
    RenderSynchronizer(const RenderSynchronizer&) = delete;
    RenderSynchronizer& operator=(const RenderSynchronizer&) = delete;

    // Sets rate and time together. Rate 0 stops the clock; a negative or non-finite rate is
    // taken as 0. A non-finite time is taken as 0.
    void setRate(double rate, double timeSeconds);
    void setRate(double rate, MediaTime time);
    // The clock in seconds.
    double currentTime() const;
    double rate() const;

    // --- Audio device side (called by the audio renderer, on its device thread). ---

    // The clock as a function of device frame position: time(p) = time + rate × (p −
    // anchorFrame) / sampleRate for p ≥ anchorFrame. `generation` changes with every setRate
    // and every change of timebase, so the renderer can tell a jump from continuous play.
    struct DeviceTimeline {
        double time = 0;
        double rate = 0;
        std::int64_t anchorFrame = 0;
        int sampleRate = 0;
        std::uint64_t generation = 0;

        double timeAt(std::int64_t framePosition) const {
            return time + rate * static_cast<double>(framePosition - anchorFrame) / sampleRate;
        }
    };
    // The device is about to start: from now on the clock is driven by device callbacks. A
    // setRate before the first callback takes effect at that callback's first frame.
    void attachDevice();
    // Called at the start of each callback with the position of its first frame (= frames
    // written before it). Switches the clock to the device timebase if needed and pins a
    // pending setRate to this position.
    DeviceTimeline beginDeviceCallback(std::int64_t framePosition, int sampleRate);
    // Called at the end of each callback: total frames handed to the device and the device
    // latency in frames.
    void endDeviceCallback(std::int64_t framesWritten, std::int64_t latencyFrames);
    // The device stopped (closed): return to the monotonic clock.
    void detachDevice();
    // The frame position being heard now (smoothed), or -1 when no device is reporting.
    double devicePlayingPosition() const;

private:
    enum class Timebase { monotonic, device };

    double timeLocked(std::int64_t nowNs) const;
    double heardPositionLocked(std::int64_t nowNs) const;
    void fallBackIfStalledLocked(std::int64_t nowNs) const;
    void reanchorMonotonicLocked(std::int64_t nowNs) const;

    MonotonicClock clock_;
    mutable std::mutex mutex_;
    // Guarded by mutex_. fallBackIfStalledLocked may change the timebase from const readers.
    mutable Timebase timebase_ = Timebase::monotonic;
    double rate_ = 0;
    mutable double anchorTime_ = 0;      // clock value at the anchor
    mutable std::int64_t anchorNs_ = 0;  // monotonic anchor (timebase monotonic)
    std::int64_t anchorFrame_ = 0;       // heard-position anchor (timebase device)
    mutable bool anchorPending_ = false; // device: waiting for the next callback to pin it
    mutable std::uint64_t generation_ = 1;
    // Last device report.
    int sampleRate_ = 0;
    std::int64_t framesWritten_ = 0;
    std::int64_t latencyFrames_ = 0;
    std::int64_t reportNs_ = 0;
    double reportHeard_ = 0; // heard position at reportNs_
};

} // namespace orvanto
