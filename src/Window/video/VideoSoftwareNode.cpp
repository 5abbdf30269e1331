// The software node: for the software scene graph (no GPU, no custom materials) the picture
// is scaled and converted on the CPU to its size on screen — same matrix and range as the
// shader node, PQ and HLG pictures tone-mapped the same way — and shown one image pixel per
// screen pixel, so the renderer only copies it. Turned pictures are turned after scaling.
//
// The picture is drawn as horizontal bands, one image node each. The software renderer
// repaints only what changed, clipped to it; when that is several rectangles (two panels
// over the picture changing in the same frame, such as the statistics overlay and the
// control bar), the raster engine draws a single image through a slow clipped path, slower
// than copying the whole picture. Each band sees only the rectangles that cross it, usually
// one, and copies just that.

#include "Window/video/VideoNodes.h"
#include "Window/video/VideoToneMapper.h"

#include "PlaybackCore/Engine/PictureScaler.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QTransform>

#include <vector>

namespace orvanto {

namespace {

// Device pixel rows per band: small enough that panels at different heights fall in
// different bands, large enough that a full frame costs only a few more copies.
constexpr int kBandRows = 128;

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
        placeBands(target);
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
        const std::size_t count =
            static_cast<std::size_t>((shown.height() + kBandRows - 1) / kBandRows);
        if (bands_.size() != count) {
            for (QSGImageNode* band : bands_) {
                removeChildNode(band);
                delete band; // the first deletes the texture it owns
            }
            bands_.clear();
        }
        textureSize_ = shown.size();
        if (!bands_.empty()) {
            // The first band owns the texture and deletes the old one: it takes the new last.
            for (std::size_t i = bands_.size(); i-- > 0;) {
                bands_[i]->setTexture(texture);
            }
            return;
        }
        // The software renderer looks at a node as soon as it is added: complete it first.
        for (std::size_t i = 0; i < count; ++i) {
            QSGImageNode* band = window_->createImageNode();
            band->setOwnsTexture(i == 0);
            band->setFiltering(QSGTexture::Nearest);
            band->setTexture(texture);
            bands_.push_back(band);
        }
        placeBands(
            QRectF(QPointF(0, 0), QSizeF(shown.size()) / window_->effectiveDevicePixelRatio()));
        for (QSGImageNode* band : bands_) {
            appendChildNode(band);
        }
    }

    // Lays the bands out over `target`, each with its rows of the texture.
    void placeBands(const QRectF& target) {
        if (bands_.empty() || textureSize_.isEmpty()) {
            return;
        }
        const qreal scale = target.height() / textureSize_.height();
        for (std::size_t i = 0; i < bands_.size(); ++i) {
            const int top = static_cast<int>(i) * kBandRows;
            const int rows = qMin(kBandRows, textureSize_.height() - top);
            const QRectF source(0, top, textureSize_.width(), rows);
            const QRectF rect(target.left(), target.top() + top * scale, target.width(),
                              rows * scale);
            if (bands_[i]->sourceRect() != source) {
                bands_[i]->setSourceRect(source);
            }
            if (bands_[i]->rect() != rect) {
                bands_[i]->setRect(rect);
            }
        }
    }

    QQuickWindow* window_;
    PictureScaler scaler_;
    VideoToneMapper toneMapper_;
    PixelBufferRef shown_;
    QSize shownSize_;
    int shownRotation_ = 0;
    std::vector<QSGImageNode*> bands_; // owned as child nodes, top to bottom
    QSize textureSize_;
    QImage buffers_[2];
    int nextBuffer_ = 0;
};

} // namespace

VideoPictureNode* makeSoftwarePictureNode(QQuickWindow* window) {
    return window ? new SoftwarePictureNode(window) : nullptr;
}

} // namespace orvanto
