// The software node: for the software scene graph (no GPU, no custom materials) the picture
// is scaled and converted on the CPU to its size on screen — same matrix and range as the
// shader node, PQ and HLG pictures tone-mapped the same way — and shown one image pixel per
// screen pixel, so the renderer only copies it. Turned pictures are turned after scaling.

#include "Window/video/VideoNodes.h"
#include "Window/video/VideoToneMapper.h"

#include "PlaybackCore/Engine/PictureScaler.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QTransform>

namespace orvanto {

namespace {

class SoftwarePictureNode final : public VideoPictureNode {
public:
    explicit SoftwarePictureNode(QQuickWindow* window) : window_(window) {}

    void setPicture(const PixelBufferRef& picture, const QRectF& target, int rotation) override {
        const qreal ratio = window_->effectiveDevicePixelRatio();
        const QSize onScreen(qMax(1, qRound(target.width() * ratio)),
                             qMax(1, qRound(target.height() * ratio)));
        if (picture &&
            (picture != shown_ || onScreen != shownSize_ || rotation != shownRotation_)) {
            shown_ = picture;
            shownSize_ = onScreen;
            shownRotation_ = rotation;
            convert(*picture, onScreen, rotation);
        }
        if (image_) {
            image_->setRect(target);
        }
    }

private:
    void convert(const PixelBuffer& picture, QSize onScreen, int rotation) {
        const bool turned = rotation == 90 || rotation == 270;
        const QSize size = turned ? onScreen.transposed() : onScreen;
        // Two images in turn: the one on screen stays untouched while the next is written,
        // and neither is allocated afresh for every picture (a new 3.7 MB image per picture
        // can cost a page fault for each of its pages, as much as the conversion itself).
        QImage& image = buffers_[nextBuffer_];
        nextBuffer_ = 1 - nextBuffer_;
        if (image.size() != size) {
            image = QImage(size, QImage::Format_RGB32);
        }
        if (image.isNull()) {
            return;
        }
        const int stride = static_cast<int>(image.bytesPerLine());
        const ColorConversion conversion = colorConversion(picture);
        const bool converted =
            conversion.transfer == ShaderTransfer::sdr
                ? scaler_.scale(picture, size.width(), size.height(), PictureScaler::Layout::bgra,
                                image.bits(), stride)
                : toneMapper_.map(picture, conversion, size.width(), size.height(), image.bits(),
                                  stride);
        if (!converted) {
            return;
        }
        const QImage shown =
            rotation != 0 ? image.transformed(QTransform().rotate(rotation)) : image;
        QSGTexture* texture = window_->createTextureFromImage(shown);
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
        image_->setFiltering(QSGTexture::Nearest);
        image_->setTexture(texture);
        image_->setRect(
            QRectF(QPointF(0, 0), QSizeF(shown.size()) / window_->effectiveDevicePixelRatio()));
        appendChildNode(image_);
    }

    QQuickWindow* window_;
    PictureScaler scaler_;
    VideoToneMapper toneMapper_;
    PixelBufferRef shown_;
    QSize shownSize_;
    int shownRotation_ = 0;
    QSGImageNode* image_ = nullptr; // owned as a child node
    QImage buffers_[2];
    int nextBuffer_ = 0;
};

} // namespace

VideoPictureNode* makeSoftwarePictureNode(QQuickWindow* window) {
    return window ? new SoftwarePictureNode(window) : nullptr;
}

} // namespace orvanto
