#include "PlaybackCore/Engine/EngineRender.h"

#include "PlaybackCore/Engine/EnginePolicy.h"

#include <cmath>

namespace orvanto::EngineRender {

double currentTime(const RenderTargets& targets) {
    return EnginePolicy::clampClock(targets.synchronizer->currentTime());
}

namespace {

// The audio device runs only while the clock does: a stopped clock needs no callbacks.
// Started before a running rate is set (its first callback pins the new timeline), stopped
// after rate 0 is.
template <class Time> // MediaTime, or seconds
void setRate(const RenderTargets& targets, float rate, Time time) {
    const bool runs = rate > 0;
    if (runs) {
        targets.audioRenderer->resumeOutput();
    }
    targets.synchronizer->setRate(rate, time);
    if (!runs) {
        targets.audioRenderer->suspendOutput();
    }
}

} // namespace

void setClock(const RenderTargets& targets, float rate, double seconds) {
    setRate(targets, rate, MediaTime::fromSeconds(seconds, EnginePolicy::videoTimescale));
}

void setRateAtCurrentTime(const RenderTargets& targets, float rate) {
    // The synchroniser's own reading, unclamped: the clock is not moved, only its rate.
    setRate(targets, rate, targets.synchronizer->currentTime());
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
