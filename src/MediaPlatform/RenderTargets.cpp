#include "MediaPlatform/RenderTargets.h"

namespace orvanto {

RenderTargets RenderTargets::make() {
    return make(RenderTargetsOptions{});
}

RenderTargets RenderTargets::make(RenderTargetsOptions options) {
    RenderTargets targets;
    targets.synchronizer = std::make_shared<RenderSynchronizer>(std::move(options.clock));
    targets.displayLayer = std::make_shared<DisplayLayer>(targets.synchronizer);
    targets.videoRenderer = targets.displayLayer->sampleBufferRenderer();
    targets.audioRenderer =
        std::make_shared<AudioRenderer>(targets.synchronizer, std::move(options.audio));
    targets.synchronizer->setRate(0, MediaTime::zero());
    return targets;
}

RenderTargets RenderTargets::makeWithoutAudioDevice(RenderSynchronizer::MonotonicClock clock) {
    RenderTargetsOptions options;
    options.clock = std::move(clock);
    options.audio.openDevice = false;
    return make(std::move(options));
}

} // namespace orvanto
