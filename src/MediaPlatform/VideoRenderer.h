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
// Status: a sample without a pixel buffer or a valid time, or one more than
// kMaxQueuedSamples waiting, puts the renderer in `failed`; it then refuses samples until
// flush(), which drops the queue and returns it to `ok`.
//
// Threads: enqueue/flush from the engine's queue; pictureDue from the drawing thread; the
// rest from any thread. One internal lock, held for short list operations only.

#include "MediaPlatform/MediaSamples.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace orvanto {

enum class VideoRendererStatus { ok, failed };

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

    VideoRenderer() = default;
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
    // The platform-style asynchronous form; here the answer comes at once, on the caller's
    // thread.
    void loadVideoPerformanceMetrics(
        const std::function<void(std::optional<VideoPerformanceMetrics>)>& completion) const;

    std::size_t queuedCount() const;

    // Any thread; replaces the previous observer. nullptr removes it.
    void setPresentationObserver(PresentationObserver observer);

private:
    mutable std::mutex mutex_;
    std::deque<VideoSample> queue_;      // guarded by mutex_, ascending presentation time
    std::optional<VideoSample> current_; // guarded by mutex_
    VideoRendererStatus status_ = VideoRendererStatus::ok; // guarded by mutex_
    std::int64_t displayed_ = 0;                           // guarded by mutex_
    std::int64_t dropped_ = 0;                             // guarded by mutex_

    std::mutex observerMutex_; // held while the observer runs, so removal waits for it
    PresentationObserver observer_;
};

} // namespace orvanto
