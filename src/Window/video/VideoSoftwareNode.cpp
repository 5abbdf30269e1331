// The software node: for the software scene graph (no GPU, no custom materials) the picture
// is converted on the CPU by the engine's frame capture — same matrix, range, pixel aspect
// ratio and rotation as the shader node, without HDR tone mapping — and shown in an image
// node, so the video item is never blank.

#include "Window/video/VideoNodes.h"

#include "PlaybackCore/Engine/FrameCapture.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <memory>

namespace orvanto {

namespace {

class SoftwarePictureNode final : public VideoPictureNode {
public:
    explicit SoftwarePictureNode(QQuickWindow* window) : window_(window) {}

    void setPicture(const PixelBufferRef& picture, const QRectF& target, int rotation) override {
        if (picture && (picture != shown_ || rotation != shownRotation_)) {
            shown_ = picture;
            shownRotation_ = rotation;
            convert(*picture, rotation);
        }
        if (image_) {
            image_->setRect(target);
        }
    }

private:
    void convert(const PixelBuffer& picture, int rotation) {
        const PixelAspectRatio aspect = picture.attachments().pixelAspect;
        const double sampleAspect =
            aspect.den > 0 ? static_cast<double>(aspect.num) / aspect.den : 1.0;
        std::optional<FrameCapture::Image> rgb = capture_.render(picture, sampleAspect, rotation);
        if (!rgb) {
            return;
        }
        // A deep copy: a texture may keep the image it was made from.
        const QImage image =
            QImage(rgb->rgb.data(), rgb->width, rgb->height, rgb->width * 3, QImage::Format_RGB888)
                .copy();
        QSGTexture* texture = window_->createTextureFromImage(image);
        if (!texture) {
            return;
        }
        if (image_) {
            image_->setTexture(texture);
            return;
        }
        // The software renderer looks at a node as soon as it is added: complete it first.
        image_ = window_->createImageNode();
        image_->setOwnsTexture(true);
        image_->setFiltering(QSGTexture::Linear);
        image_->setTexture(texture);
        image_->setRect(QRectF(0, 0, rgb->width, rgb->height));
        appendChildNode(image_);
    }

    QQuickWindow* window_;
    FrameCapture capture_;
    PixelBufferRef shown_;
    int shownRotation_ = 0;
    QSGImageNode* image_ = nullptr; // owned as a child node
};

} // namespace

VideoPictureNode* makeSoftwarePictureNode(QQuickWindow* window) {
    return window ? new SoftwarePictureNode(window) : nullptr;
}

} // namespace orvanto
