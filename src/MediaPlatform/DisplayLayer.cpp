/*
 * Ties a video renderer to a shared clock, so that one time decides both which picture is drawn
 * and when the drawer should look again.
 */
#include "MediaPlatform/DisplayLayer.h"

namespace orvanto {

// The lambda holds its own reference to the clock, so a renderer that outlives the layer can still
// read the time.
DisplayLayer::DisplayLayer(std::shared_ptr<RenderSynchronizer> synchronizer)
    : synchronizer_(std::move(synchronizer)),
      renderer_(std::make_shared<VideoRenderer>(
          [clock = synchronizer_] { return clock->currentTime(); })) {}

DisplayLayer::~DisplayLayer() {
    // The renderer and the clock may outlive the layer (the engine holds them).
    setWakeUp(nullptr);
}

std::optional<VideoSample> DisplayLayer::copyDisplayedPicture() {
    return renderer_->pictureDue(synchronizer_->currentTime());
}

void DisplayLayer::setWakeUp(WakeUp wakeUp) {
    renderer_->setWakeUp(wakeUp);
    synchronizer_->setChangeObserver(std::move(wakeUp));
}

std::optional<double> DisplayLayer::nextDueTime() const {
    const std::optional<double> next = renderer_->nextQueuedTime();
    if (!next) {
        return std::nullopt;
    }
    // Tested before the rate, so a picture already due is reported even at rate 0; otherwise a
    // paused drawer would never be told to draw it.
    if (*next <= synchronizer_->currentTime() + VideoRenderer::kDueTolerance) {
        return next;
    }
    if (synchronizer_->rate() <= 0) {
        return std::nullopt;
    }
    return next;
}

} // namespace orvanto
