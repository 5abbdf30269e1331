#include "PlaybackCore/Engine/EngineRender.h"

#include "PlaybackCore/Engine/EnginePolicy.h"

#include <cmath>

namespace orvanto::EngineRender {

double currentTime(const RenderTargets& targets) {
    return EnginePolicy::clampClock(targets.synchronizer->currentTime());
}

void setClock(const RenderTargets& targets, float rate, double seconds) {
    targets.synchronizer->setRate(rate,
                                  MediaTime::fromSeconds(seconds, EnginePolicy::videoTimescale));
}

void setRateAtCurrentTime(const RenderTargets& targets, float rate) {
    // The synchroniser's own reading, unclamped: the clock is not moved, only its rate.
    targets.synchronizer->setRate(rate, targets.synchronizer->currentTime());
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
