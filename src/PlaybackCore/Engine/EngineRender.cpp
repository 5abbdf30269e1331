#include "PlaybackCore/Engine/EngineRender.h"

#include "PlaybackCore/Engine/EnginePolicy.h"

#include <cmath>

namespace orvanto::EngineRender {

double currentTime(const RenderTargets& targets) {
    return EnginePolicy::clampClock(targets.synchronizer->currentTime());
}

namespace {

// A suspended audio device (see stopClock) starts again before a running rate is set: its
// first callback pins the new timeline.
template <class Time> // MediaTime, or seconds
void setRate(const RenderTargets& targets, float rate, Time time) {
    if (rate > 0) {
        targets.audioRenderer->resumeOutput();
    }
    targets.synchronizer->setRate(rate, time);
}

} // namespace

void setClock(const RenderTargets& targets, float rate, double seconds) {
    setRate(targets, rate, MediaTime::fromSeconds(seconds, EnginePolicy::videoTimescale));
}

void setRateAtCurrentTime(const RenderTargets& targets, float rate) {
    // The synchroniser's own reading, unclamped: the clock is not moved, only its rate.
    setRate(targets, rate, targets.synchronizer->currentTime());
}

void stopClock(const RenderTargets& targets) {
    setRateAtCurrentTime(targets, 0);
    targets.audioRenderer->suspendOutput();
}

void flush(const RenderTargets& targets) {
    targets.videoRenderer->flush();
    targets.audioRenderer->flush();
}

void enqueueVideo(const RenderTargets& targets, VideoSample sample) {
    if (targets.videoRenderer->status() == VideoRendererStatus::failed) {
        targets.videoRenderer->flush();
    }
    targets.videoRenderer->enqueue(std::move(sample));
}

void enqueueAudio(const RenderTargets& targets, AudioSample sample) {
    targets.audioRenderer->enqueue(std::move(sample));
}

void setVolume(const RenderTargets& targets, float volume, bool muted) {
    targets.audioRenderer->setVolume(volume);
    targets.audioRenderer->setMuted(muted);
}

std::optional<RendererFrameCounts> videoFrameCounts(const RenderTargets& targets) {
    const VideoPerformanceMetrics metrics = targets.videoRenderer->performanceMetrics();
    return RendererFrameCounts{metrics.totalNumberOfFrames - metrics.numberOfDroppedFrames,
                               metrics.numberOfDroppedFrames};
}

} // namespace orvanto::EngineRender
