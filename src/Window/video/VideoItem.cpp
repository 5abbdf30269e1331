/*
 * Turns a display layer's current picture into scene-graph nodes and schedules its own next frame.
 * Wake-ups from the layer, timer expiries and property changes all end in update(), which leads Qt
 * Quick to call updatePaintNode; that call takes the displayed picture, places it and posts the
 * delay until the next one back to the GUI thread. The layer is replaced on the GUI thread, and
 * the old layer's wake-up is cleared before the reference is dropped.
 */
#include "Window/video/VideoItem.h"

#include "Window/video/VideoLayout.h"
#include "Window/video/VideoNodes.h"

#include "Orvanto/PlayerController.h"

#include "MediaPlatform/DisplayLayer.h"
#include "MediaPlatform/RenderTargets.h"

#include <QQuickWindow>
#include <QSGRectangleNode>

#include <array>
#include <cmath>
#include <limits>

namespace orvanto {

namespace {

// The item's node: the letterbox, black, and, once a picture has been due, the picture node.
// The letterbox covers only what the picture leaves free (two bars at most, the whole item
// without a picture): nothing is drawn twice, which a software rasteriser pays for per pixel.
class VideoRootNode final : public QSGNode {
public:
    explicit VideoRootNode(QQuickWindow* window) {
        for (QSGRectangleNode*& bar : bars) {
            bar = window->createRectangleNode();
            bar->setColor(Qt::black);
            appendChildNode(bar);
        }
    }

    // Places the bars around `picture` (empty: none) inside `bounds`; unchanged rectangles
    // are left alone, so a still geometry uploads nothing.
    void placeBars(const QRectF& bounds, const QRectF& picture) {
        // Both start as empty rectangles, so without a picture the second bar collapses to
        // nothing.
        std::array<QRectF, 2> wanted;
        if (picture.isEmpty()) {
            // A fitted picture touches the bounds in at least one direction, so two bars are
            // enough. A 500x500 picture centred in 1000x500 leaves bars from x 0 to 250 and 750 to
            // 1000; an exact fit takes the last branch with bars of zero height.
            wanted[0] = bounds;
        } else if (picture.width() < bounds.width()) {
            wanted[0] = QRectF(bounds.left(), bounds.top(), picture.left() - bounds.left(),
                               bounds.height());
            wanted[1] = QRectF(picture.right(), bounds.top(), bounds.right() - picture.right(),
                               bounds.height());
        } else {
            wanted[0] =
                QRectF(bounds.left(), bounds.top(), bounds.width(), picture.top() - bounds.top());
            wanted[1] = QRectF(bounds.left(), picture.bottom(), bounds.width(),
                               bounds.bottom() - picture.bottom());
        }
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (bars[i]->rect() != wanted[i]) {
                bars[i]->setRect(wanted[i]);
            }
        }
    }

    std::array<QSGRectangleNode*, 2> bars{}; // owned as child nodes
    // Null while there is no picture; otherwise a child of this node, deleted along with it.
    VideoPictureNode* picture = nullptr;
};

} // namespace

VideoItem::VideoItem(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents, true);
    dueTimer_.setSingleShot(true);
    // A coarse timer may be off by several percent of the interval, enough to show a picture late.
    dueTimer_.setTimerType(Qt::PreciseTimer);
    connect(&dueTimer_, &QTimer::timeout, this, &QQuickItem::update);
}

VideoItem::~VideoItem() {
    // Waits for a wake-up in progress: none can reach this item afterwards.
    if (layer_) {
        layer_->setWakeUp(nullptr);
    }
}

void VideoItem::setController(PlayerController* controller) {
    if (controller == controller_) {
        return;
    }
    disconnect(targetsConnection_);
    controller_ = controller;
    if (controller_) {
        targetsConnection_ = connect(controller_, &PlayerController::renderTargetsChanged, this,
                                     &VideoItem::followControllerTargets);
    }
    // Called directly because the signal reports later changes only; with a null controller this
    // clears the layer.
    followControllerTargets();
    emit controllerChanged();
}

void VideoItem::setVideoRotation(int degrees) {
    if (degrees == videoRotation_) {
        return;
    }
    // Kept as given and normalised when drawing: -90 is drawn as 270, and 45 as 0.
    videoRotation_ = degrees;
    update();
    emit videoRotationChanged();
}

void VideoItem::followControllerTargets() {
    const RenderTargets* targets = controller_ ? controller_->renderTargets() : nullptr;
    setDisplayLayer(targets ? targets->displayLayer : nullptr);
}

void VideoItem::setDisplayLayer(std::shared_ptr<DisplayLayer> layer) {
    if (layer == layer_) {
        return;
    }
    if (layer_) {
        layer_->setWakeUp(nullptr);
    }
    layer_ = std::move(layer);
    // The running delay was computed from the previous layer's queue.
    dueTimer_.stop();
    if (layer_) {
        layer_->setWakeUp([this] {
            // Only the call that flips the flag from false posts an event; later ones rely on the
            // event already queued.
            if (!wakePending_.exchange(true)) {
                QMetaObject::invokeMethod(this, &VideoItem::pictureMayBeDue, Qt::QueuedConnection);
            }
        });
    }
    update();
}

void VideoItem::pictureMayBeDue() {
    // Cleared before the update is requested, so a wake-up arriving from here on posts a new
    // event.
    wakePending_ = false;
    update();
}

void VideoItem::armTimer(int delayMs) {
    if (delayMs < 0) {
        dueTimer_.stop();
    } else {
        dueTimer_.start(delayMs);
    }
}

void VideoItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A pure move needs no new nodes: they are laid out in item coordinates.
    if (newGeometry.size() != oldGeometry.size()) {
        update();
    }
}

QSGNode* VideoItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    ++framesDrawn_;
    auto* root = static_cast<VideoRootNode*>(oldNode);
    if (!root) {
        root = new VideoRootNode(window());
    }
    const QRectF bounds = boundingRect();

    PixelBufferRef picture;
    double pictureTime = std::numeric_limits<double>::quiet_NaN();
    if (layer_) {
        if (std::optional<VideoSample> sample = layer_->copyDisplayedPicture()) {
            picture = sample->pixelBuffer;
            pictureTime = sample->presentationTime.seconds();
        }
        // When to look again: the next queued picture's due time on the clock, in wall time.
        int delayMs = -1;
        if (const std::optional<double> next = layer_->nextDueTime()) {
            const auto& clock = layer_->synchronizer();
            const double ahead = *next - clock->currentTime();
            const double rate = clock->rate();
            // Media time is divided by the rate to get wall time, so 0.05 s ahead at rate 2 waits
            // 25 ms. Rounding up keeps the timer from asking for a frame before the picture is
            // due.
            delayMs = ahead <= 0 || rate <= 0 ? 0 : static_cast<int>(std::ceil(ahead / rate * 1e3));
        }
        // A QTimer must be started from its own thread, and this may be the render thread.
        QMetaObject::invokeMethod(
            this, [this, delayMs] { armTimer(delayMs); }, Qt::QueuedConnection);
    }

    shownPictureTime_ = picture ? pictureTime : std::numeric_limits<double>::quiet_NaN();
    if (!picture) {
        root->placeBars(bounds, QRectF());
        if (root->picture) {
            // Detached before deletion; the next picture builds a fresh node.
            root->removeChildNode(root->picture);
            delete root->picture;
            root->picture = nullptr;
        }
        return root;
    }
    const QSizeF shown = displaySize(picture->width(), picture->height(),
                                     picture->attachments().pixelAspect, videoRotation_);
    // For example, 1440x1080 with pixel aspect 4:3 is shown as 1920x1080, or 1080x1920 after a 90
    // degree turn; in a 1920x1080 item the turned picture shrinks to 607.5x1080.
    const QRectF target = fittedRect(shown, bounds);
    root->placeBars(bounds, target);
    if (root->picture) {
        root->picture->setPicture(picture, target, quarterTurn(videoRotation_));
        return root;
    }
    root->picture = makeShaderPictureNode(window());
    // Null means the window draws without QRhi, where the CPU-converted node takes over.
    if (!root->picture) {
        root->picture = makeSoftwarePictureNode(window());
    }
    // Complete before it joins the tree: the software renderer looks at nodes as they come.
    root->picture->setPicture(picture, target, quarterTurn(videoRotation_));
    root->appendChildNode(root->picture);
    return root;
}

} // namespace orvanto
