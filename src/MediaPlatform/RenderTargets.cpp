/*
 * Builds one connected set of playback objects: the other two variants prepare options and end in
 * the overload that takes them, where a single synchroniser is handed to both the display layer
 * and the audio renderer.
 */
#include "MediaPlatform/RenderTargets.h"

namespace orvanto {

RenderTargets RenderTargets::make() {
    return make(RenderTargetsOptions{});
}

RenderTargets RenderTargets::make(RenderTargetsOptions options) {
    RenderTargets targets;
    // Moves out only the time source; options.audio stays intact until the audio renderer takes
    // it.
    targets.synchronizer = std::make_shared<RenderSynchronizer>(std::move(options.timeSource));
    targets.displayLayer = std::make_shared<DisplayLayer>(targets.synchronizer);
    targets.videoRenderer = targets.displayLayer->sampleBufferRenderer();
    targets.audioRenderer =
        std::make_shared<AudioRenderer>(targets.synchronizer, std::move(options.audio));
    targets.synchronizer->setRate(0, MediaTime::zero());
    return targets;
}

RenderTargets RenderTargets::makeWithoutAudioDevice(RenderSynchronizer::TimeSource timeSource) {
    RenderTargetsOptions options;
    options.timeSource = std::move(timeSource);
    options.audio.openDevice = false;
    return make(std::move(options));
}

} // namespace orvanto
