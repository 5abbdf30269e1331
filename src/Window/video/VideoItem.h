#pragma once
// The picture on screen: draws the display layer of the controller's current render targets,
// letterboxed in black, with the pixel aspect ratio kept and turned by `videoRotation`.
//
// Frames only when needed: the display layer wakes the item when a picture is queued or
// flushed or the clock is set; after each frame the item arms one timer for the next
// picture's due time. A paused picture, a closed file or an unchanged geometry ask the scene
// graph for nothing.
//
// Drawing: the shader node (GPU textures from the picture's planes) where the scene graph
// runs on a graphics API, the software node (a CPU-converted image) under the software
// scene graph. The item is decoration for assistive technology and exposes no accessible
// element of its own (Qt Quick items without an Accessible role are skipped).
//
// Threads: properties and the timer on the GUI thread; updatePaintNode on the render thread
// while the GUI thread waits; the wake-up from any thread (it only posts an event).

#include "Orvanto/PlayerController.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include <atomic>
#include <limits>
#include <memory>

namespace orvanto {

class DisplayLayer;

class VideoItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvanto::PlayerController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    // Clockwise degrees as carried by the video stream's details: 0, 90, 180 or 270.
    Q_PROPERTY(
        int videoRotation READ videoRotation WRITE setVideoRotation NOTIFY videoRotationChanged)

public:
    explicit VideoItem(QQuickItem* parent = nullptr);
    ~VideoItem() override;

    PlayerController* controller() const { return controller_.data(); }
    void setController(PlayerController* controller);
    int videoRotation() const { return videoRotation_; }
    void setVideoRotation(int degrees);

    // Draws `layer` (nullptr: nothing). Setting a controller replaces it with the
    // controller's layer whenever its render targets change; without a controller it stays.
    void setDisplayLayer(std::shared_ptr<DisplayLayer> layer);
    const std::shared_ptr<DisplayLayer>& displayLayer() const { return layer_; }

    // Frames the item has drawn (updatePaintNode calls) since it was made; any thread.
    int framesDrawn() const { return framesDrawn_.load(); }
    // Presentation time, seconds, of the picture the last frame drew; NaN before the first
    // picture and after it was taken away. Any thread.
    double shownPictureTime() const { return shownPictureTime_.load(); }

signals:
    void controllerChanged();
    void videoRotationChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void followControllerTargets();
    // GUI thread: posted by the wake-up; asks for one frame.
    void pictureMayBeDue();
    // GUI thread: posted after a frame; `delayMs` < 0 stops the timer.
    void armTimer(int delayMs);

    QPointer<PlayerController> controller_;
    QMetaObject::Connection targetsConnection_;
    std::shared_ptr<DisplayLayer> layer_; // GUI thread; read by updatePaintNode while it waits
    int videoRotation_ = 0;
    QTimer dueTimer_;
    // Set by the wake-up until the GUI thread handles it, so bursts post one event.
    std::atomic<bool> wakePending_{false};
    std::atomic<int> framesDrawn_{0};
    std::atomic<double> shownPictureTime_{std::numeric_limits<double>::quiet_NaN()};
};

} // namespace orvanto
