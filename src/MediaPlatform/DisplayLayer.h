#pragma once
// The surface pictures are drawn into: owns the video renderer and reads the shared clock,
// so a drawer only has to ask "what do I show now?".
//
// Presentation is the drawer's: it letterboxes the picture in black with its aspect kept,
// applying the pixel aspect ratio attachment.
//
// Waking the drawer: a drawer that does not poll sets a wake-up, called whenever what it
// should show may have changed — a picture enqueued, the queue flushed, the clock's rate or
// time set — and asks nextDueTime() after each drawing when to look again.
//
// Threads: made on the main thread; copyDisplayedPicture() is called by the drawing thread;
// the rest from any thread.

#include "MediaPlatform/RenderSynchronizer.h"
#include "MediaPlatform/VideoRenderer.h"

#include <atomic>
#include <memory>
#include <optional>

namespace orvanto {

class DisplayLayer {
public:
    explicit DisplayLayer(std::shared_ptr<RenderSynchronizer> synchronizer);
    ~DisplayLayer();
    DisplayLayer(const DisplayLayer&) = delete;
    DisplayLayer& operator=(const DisplayLayer&) = delete;

    const std::shared_ptr<VideoRenderer>& sampleBufferRenderer() const { return renderer_; }
    const std::shared_ptr<RenderSynchronizer>& synchronizer() const { return synchronizer_; }

    // Drawing thread: the picture to draw now, chosen at the clock's current time (see
    // VideoRenderer::pictureDue). nullopt before the first picture is due.
    std::optional<VideoSample> copyDisplayedPicture();

    // Any thread. Replaces the previous wake-up; nullptr removes it, waiting for a call in
    // progress. The wake-up runs on the engine's or the caller's thread and must only
    // schedule work (post an event), never block or call back into the layer.
    void setWakeUp(WakeUp wakeUp);
    // Clock seconds at which the earliest queued picture becomes due: already due (at or
    // before the clock) whatever the rate, otherwise only while the clock runs. nullopt when
    // nothing is queued, or when the clock stands still before the next picture.
    std::optional<double> nextDueTime() const;

    // Set by the video surface while video plays; read by the desktop integration.
    void setPreventsDisplaySleepDuringVideoPlayback(bool prevents) { preventsSleep_ = prevents; }
    bool preventsDisplaySleepDuringVideoPlayback() const { return preventsSleep_; }

private:
    std::shared_ptr<RenderSynchronizer> synchronizer_;
    std::shared_ptr<VideoRenderer> renderer_;
    std::atomic<bool> preventsSleep_{false};
};

} // namespace orvanto
