#pragma once
// The one playback clock. Both renderers present their samples when this clock passes the
// samples' presentation times.
//
// Timebases: while sound plays — an audio device is running and the audio renderer has audio
// queued — the clock follows the frames the device has consumed, so picture and sound cannot
// drift apart whatever the device's real speed. Otherwise (no audio output, nothing queued,
// or the device stalled for longer than kDeviceStallTimeout) it runs on the monotonic time source.
// Switching between the two keeps the clock's value continuous.
//
// Device model: after a callback has handed the device `framesWritten` frames in total, the
// frame being heard is framesWritten − latencyFrames (latency = the device buffer). Between
// callbacks the heard position advances at the device rate on the monotonic time source, but never
// past framesWritten, so the clock never runs ahead of what was actually handed over.
//
// setRate(rate, time) while a device is attached takes effect with the device's next
// callback: the clock holds `time` until then (one device buffer at most). On the device
// timebase the new timeline starts at that callback's first frame, so sound for `time` is
// never skipped for having been too late.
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
    // A time source: monotonic nanoseconds, not a playback clock. Injected so tests can move
    // time by hand.
    using TimeSource = std::function<std::int64_t()>;
    static std::int64_t steadyNanoseconds();

    // Without device reports for this long, the device is considered stalled.
    static constexpr std::chrono::milliseconds kDeviceStallTimeout{250};

    explicit RenderSynchronizer(TimeSource timeSource = steadyNanoseconds);
    RenderSynchronizer(const RenderSynchronizer&) = delete;
    RenderSynchronizer& operator=(const RenderSynchronizer&) = delete;

    // Sets rate and time together. Rate 0 stops the clock; a negative or non-finite rate is
    // taken as 0. A non-finite time is taken as 0.
    void setRate(double rate, double timeSeconds);
    void setRate(double rate, MediaTime time);
    // Told after every setRate, on the caller's thread and outside the clock's lock, so that
    // a drawer waiting for the next picture can look again. Must only schedule work. Any
    // thread; replaces the previous observer; nullptr removes it, waiting for a call in
    // progress.
    void setChangeObserver(std::function<void()> observer);
    // The clock in seconds.
    double currentTime() const;
    double rate() const;
    // True while the audio device drives the clock.
    bool followsAudioDevice() const;

    // --- Audio device side (called by the audio renderer, on its device thread). ---

    // The clock as a function of device frame position:
    // timeAt(p) = time + rate × (p − anchorFrame) / sampleRate. `generation` changes with
    // every setRate and every change of timebase, so the renderer can tell a jump from
    // continuous play.
    struct DeviceTimeline {
        double time = 0;
        double rate = 0;
        double anchorFrame = 0;
        int sampleRate = 0;
        std::uint64_t generation = 0;

        double timeAt(std::int64_t framePosition) const {
            return time + rate * (static_cast<double>(framePosition) - anchorFrame) / sampleRate;
        }
    };
    // A device is about to start; its callbacks follow.
    void attachDevice();
    // Called at the start of each callback with the position of its first frame (= frames
    // written before it) and whether audio is queued. Chooses the timebase, pins a pending
    // setRate, and gives the mapping for this callback's frames.
    DeviceTimeline beginDeviceCallback(std::int64_t framePosition, int sampleRate, bool hasAudio);
    // Called at the end of each callback: total frames handed to the device and the device
    // latency in frames.
    void endDeviceCallback(std::int64_t framesWritten, std::int64_t latencyFrames);
    // The device stopped (closed): back to the monotonic time source.
    void detachDevice();
    // The frame position being heard now (smoothed), or -1 when no device is reporting.
    double devicePlayingPosition() const;

private:
    enum class Timebase { monotonic, device };

    bool deviceReportingLocked(std::int64_t nowNs) const;
    double timeLocked(std::int64_t nowNs) const;
    double heardPositionLocked(std::int64_t nowNs) const;
    void checkStallLocked(std::int64_t nowNs) const;
    void switchToMonotonicLocked(std::int64_t nowNs) const;

    TimeSource timeSource_;
    std::mutex observerMutex_;             // held while the observer runs
    std::function<void()> changeObserver_; // guarded by observerMutex_
    mutable std::mutex mutex_;
    // All guarded by mutex_. checkStallLocked may change the timebase from const readers.
    mutable Timebase timebase_ = Timebase::monotonic;
    double rate_ = 0;
    mutable double anchorTime_ = 0;      // clock value at the anchor
    mutable std::int64_t anchorNs_ = 0;  // anchor on the monotonic timebase
    double anchorFrame_ = 0;             // anchor on the device timebase (heard position)
    mutable bool anchorPending_ = false; // setRate waiting for the next callback
    mutable std::uint64_t generation_ = 1;
    // The device and its last report.
    mutable bool attached_ = false;
    int sampleRate_ = 0; // 0 until the first callback after attachDevice()
    std::int64_t framesWritten_ = 0;
    std::int64_t latencyFrames_ = 0;
    std::int64_t reportNs_ = 0;
    double reportHeard_ = 0; // heard position at reportNs_
};

} // namespace orvanto
