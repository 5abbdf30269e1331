#pragma once
// Holds enqueued pictures in presentation order and hands out the one due at a given clock
// time.
//
// Whoever draws (the Qt video item on its render thread, or NullDisplay in headless runs)
// asks, through DisplayLayer, for the picture due now: the newest queued picture whose
// presentation time has been reached. It becomes the picture on screen and counts as
// displayed; older queued pictures it overtook without ever being shown count as dropped.
// Flushed pictures count as neither. The picture on screen stays until a newer one is due
// (also across a flush, so a seek shows no black frame).
//
// Bounded without a drawer: given the clock, enqueue() also releases the queued pictures a
// due successor has overtaken (counted as dropped, exactly as a drawer would count them), so
// a hidden window or render targets nobody draws hold one due picture plus the engine's
// look-ahead, never a growing backlog.
//
// Wake-up: a callback set by the drawer, called (from the engine's thread, outside the lock)
// after every enqueue and flush, so the drawer can schedule its next look instead of polling.
// It must only schedule work, never block or call back into the renderer.
//
// Status: a sample without a pixel buffer or a valid time, or one more than
// kMaxQueuedSamples waiting, puts the renderer in `failed`; it then refuses samples until
// flush(), which drops the queue and returns it to `ok`.
//
// Threads: enqueue/flush from the engine's queue; pictureDue from the drawing thread; the
// rest from any thread. One internal lock, held for short list operations only; the clock is
// read before it is taken.

#include "MediaPlatform/MediaSamples.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace orvanto {

enum class VideoRendererStatus { ok, failed };

// Reads the playback clock in seconds; any thread.
using ClockReading = std::function<double()>;
// Called when the queue changed; see "Wake-up" above.
using WakeUp = std::function<void()>;

struct VideoPerformanceMetrics {
    std::int64_t totalNumberOfFrames = 0;   // displayed + dropped
    std::int64_t numberOfDroppedFrames = 0; // overtaken before being shown
    friend bool operator==(const VideoPerformanceMetrics&,
                           const VideoPerformanceMetrics&) = default;
};

// Told when a picture is handed to the display: the sample and the clock time at that
// moment. Runs on the drawing thread; keep it short.
using PresentationObserver = std::function<void(const VideoSample& sample, double clockTime)>;

class VideoRenderer {
public:
    // Pictures waiting at once before the renderer reports failure (the engine keeps
    // at most a fraction of a second queued; this only trips when nobody draws).
    static constexpr std::size_t kMaxQueuedSamples = 240;
    // A picture is due when its time is at most this far after the clock (covers the
    // rounding of 90 kHz times).
    static constexpr double kDueTolerance = 0.0005;

    // Without a clock the queue is trimmed only by pictureDue (tests of the queue alone).
    explicit VideoRenderer(ClockReading clock = {});
    VideoRenderer(const VideoRenderer&) = delete;
    VideoRenderer& operator=(const VideoRenderer&) = delete;

    void enqueue(VideoSample sample);
    void flush();
    VideoRendererStatus status() const;

    // Drawing thread: the picture to show at clock time `now`, which becomes the picture on
    // screen. nullopt until a first picture has been due.
    std::optional<VideoSample> pictureDue(double now);
    // The picture on screen (the one last handed out by pictureDue), if any.
    std::optional<VideoSample> currentPicture() const;

    std::int64_t framesDisplayed() const;
    std::int64_t framesDropped() const;
    VideoPerformanceMetrics performanceMetrics() const;

    std::size_t queuedCount() const;
    // Presentation time in seconds of the earliest queued picture; nullopt when none waits.
    std::optional<double> nextQueuedTime() const;

    // Any thread; replaces the previous observer. nullptr removes it.
    void setPresentationObserver(PresentationObserver observer);
    // Any thread; replaces the previous wake-up. nullptr removes it, waiting for a call in
    // progress, so the drawer may go away once this returns.
    void setWakeUp(WakeUp wakeUp);

private:
    // Number of queued pictures due at `now` (0 when `now` is not finite). mutex_ held.
    std::size_t dueCountLocked(double now) const;
    void wake();

    const ClockReading clock_;
    mutable std::mutex mutex_;
    std::deque<VideoSample> queue_;      // guarded by mutex_, ascending presentation time
    std::optional<VideoSample> current_; // guarded by mutex_
    VideoRendererStatus status_ = VideoRendererStatus::ok; // guarded by mutex_
    std::int64_t displayed_ = 0;                           // guarded by mutex_
    std::int64_t dropped_ = 0;                             // guarded by mutex_

    std::mutex observerMutex_; // held while the observer runs, so removal waits for it
    PresentationObserver observer_;
    std::mutex wakeMutex_; // held while the wake-up runs, so removal waits for it
    WakeUp wakeUp_;        // guarded by wakeMutex_
};

} // namespace orvanto
