#pragma once
// The surface pictures are drawn into: owns the video renderer and reads the shared clock,
// so a drawer only has to ask "what do I show now?".
//
// Presentation: pictures are letterboxed with their aspect kept (resize-aspect gravity) on
// an opaque black background; the drawer applies the pixel aspect ratio attachment.
//
// Threads: made on the main thread; copyDisplayedPicture() is called by the drawing thread;
// the flags from any thread.

#include "MediaPlatform/RenderSynchronizer.h"
#include "MediaPlatform/VideoRenderer.h"

#include <atomic>
#include <memory>
#include <optional>

namespace orvanto {

enum class VideoGravity { resizeAspect };

class DisplayLayer {
public:
    explicit DisplayLayer(std::shared_ptr<RenderSynchronizer> synchronizer);
    DisplayLayer(const DisplayLayer&) = delete;
    DisplayLayer& operator=(const DisplayLayer&) = delete;

    const std::shared_ptr<VideoRenderer>& sampleBufferRenderer() const { return renderer_; }
    const std::shared_ptr<RenderSynchronizer>& synchronizer() const { return synchronizer_; }

    // Drawing thread: the picture to draw now, chosen at the clock's current time (see
    // VideoRenderer::pictureDue). nullopt before the first picture is due.
    std::optional<VideoSample> copyDisplayedPicture();

    VideoGravity videoGravity() const { return VideoGravity::resizeAspect; }

    // Set by the video surface while video plays; read by the desktop integration.
    void setPreventsDisplaySleepDuringVideoPlayback(bool prevents) { preventsSleep_ = prevents; }
    bool preventsDisplaySleepDuringVideoPlayback() const { return preventsSleep_; }

private:
    std::shared_ptr<RenderSynchronizer> synchronizer_;
    std::shared_ptr<VideoRenderer> renderer_;
    std::atomic<bool> preventsSleep_{false};
};

} // namespace orvanto
