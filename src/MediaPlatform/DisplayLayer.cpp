#include "MediaPlatform/DisplayLayer.h"

namespace orvanto {

DisplayLayer::DisplayLayer(std::shared_ptr<RenderSynchronizer> synchronizer)
    : synchronizer_(std::move(synchronizer)), renderer_(std::make_shared<VideoRenderer>()) {}

std::optional<VideoSample> DisplayLayer::copyDisplayedPicture() {
    return renderer_->pictureDue(synchronizer_->currentTime());
}

} // namespace orvanto
