// The shader node: the picture's planes uploaded as textures straight from the pixel
// buffer's memory with its row strides, converted by video.frag, or converted and tone-mapped
// by video-tonemap.frag for PQ and HLG pictures (two materials of two types, so an SDR
// picture never pays for the tone-mapping curves).
//
// Where the scene graph draws on a software rasteriser (llvmpipe), SDR pictures take another
// path: converted and scaled on the CPU to the on-screen pixel size (PictureScaler) and drawn
// as one packed texture, one texel per pixel. Sampling and converting three planes per
// screen pixel costs such a rasteriser several times more than that conversion.
//
// This is the only file that uses QRhi (a private interface in Qt 6.4): textures of the
// single- and two-channel formats Qt Quick's public API does not offer.
//
// Texture formats: nv12 → R8 + RG8, p010 → R16 + RG16, yuv420p → 3 × R8,
// yuv420p10 → 3 × R16, bgra → BGRA8 (RGBA8 with red and blue swapped in the shader where
// BGRA8 is missing). One texture set per geometry: the textures are kept while pictures of
// the same format and size follow, and remade when that changes.
//
// Thread: the render thread. The node keeps a reference to the picture it last uploaded
// until the next one, so the buffer's memory stays valid until the upload has run.

#include "Window/RendererProbe.h"
#include "Window/video/VideoColor.h"
#include "Window/video/VideoLayout.h"
#include "Window/video/VideoNodes.h"

#include <QQuickWindow>
#include <QSGGeometry>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QtGui/private/qrhi_p.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

#include "PlaybackCore/Engine/PictureScaler.h"

namespace orvanto {

namespace {

// One plane as a texture. The upload is recorded when the material's shader hands the
// texture out (commitTextureOperations, once per pending picture).
class PlaneTexture final : public QSGTexture {
public:
    ~PlaneTexture() override { release(); }

    // Makes sure a texture of `format` and `size` exists; true when it had to be made.
    bool ensure(QRhi* rhi, QRhiTexture::Format format, QSize size) {
        if (texture_ && format_ == format && size_ == size) {
            return false;
        }
        release();
        texture_ = rhi->newTexture(format, size, 1, {});
        if (!texture_->create()) {
            delete texture_;
            texture_ = nullptr;
        }
        format_ = format;
        size_ = size;
        return true;
    }

    // Uploads `rows` rows of `stride` bytes from `data` at the next commit; `owner` keeps
    // the memory alive until then.
    void setPending(const std::uint8_t* data, std::size_t stride, int rows, PixelBufferRef owner) {
        pending_ = data;
        stride_ = stride;
        rows_ = rows;
        owner_ = std::move(owner);
    }

    qint64 comparisonKey() const override { return reinterpret_cast<qint64>(this); }
    QRhiTexture* rhiTexture() const override { return texture_; }
    QSize textureSize() const override { return size_; }
    bool hasAlphaChannel() const override { return false; }
    bool hasMipmaps() const override { return false; }

    void commitTextureOperations(QRhi*, QRhiResourceUpdateBatch* updates) override {
        if (!pending_ || !texture_) {
            return;
        }
        // No copy: the description refers to the buffer's memory, which `owner_` keeps.
        QRhiTextureSubresourceUploadDescription description(QByteArray::fromRawData(
            reinterpret_cast<const char*>(pending_), static_cast<qsizetype>(stride_ * rows_)));
        description.setDataStride(static_cast<quint32>(stride_));
        updates->uploadTexture(texture_, QRhiTextureUploadEntry(0, 0, description));
        pending_ = nullptr;
    }

private:
    void release() {
        if (texture_) {
            texture_->deleteLater();
            texture_ = nullptr;
        }
    }

    QRhiTexture* texture_ = nullptr;
    QRhiTexture::Format format_ = QRhiTexture::UnknownFormat;
    QSize size_;
    const std::uint8_t* pending_ = nullptr;
    std::size_t stride_ = 0;
    int rows_ = 0;
    PixelBufferRef owner_;
};

// Byte layout of the uniform block shared by video.vert and video.frag (std140).
struct Uniforms {
    float matrix[16];
    float samplesToRgb[16];
    float gamut[16];
    float opacity;
    qint32 transfer;
    qint32 planes;
    qint32 swapRedBlue;
    float sourcePeakPQ;
    float eetfMaxLum;
    float eetfKneeStart;
};
static_assert(offsetof(Uniforms, opacity) == 192 && offsetof(Uniforms, eetfKneeStart) == 216,
              "the uniform block's std140 layout");

// Which fragment shader a material uses.
enum class ShaderVariant : std::size_t { plain = 0, toneMapped = 1 };

class VideoShader final : public QSGMaterialShader {
public:
    explicit VideoShader(ShaderVariant variant) {
        setShaderFileName(VertexStage, QStringLiteral(":/orvanto/video/shaders/video.vert.qsb"));
        setShaderFileName(FragmentStage,
                          variant == ShaderVariant::toneMapped
                              ? QStringLiteral(":/orvanto/video/shaders/video-tonemap.frag.qsb")
                              : QStringLiteral(":/orvanto/video/shaders/video.frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial* newMaterial,
                           QSGMaterial* oldMaterial) override;
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture,
                            QSGMaterial* newMaterial, QSGMaterial* oldMaterial) override;
};

// The picture's textures, shared by the node's two materials.
using PlaneTextures = std::array<PlaneTexture, 3>;

class VideoMaterial final : public QSGMaterial {
public:
    VideoMaterial(ShaderVariant variant, PlaneTextures& planes) : variant(variant), planes(planes) {
        setFlag(QSGMaterial::Blending, false);
    }

    QSGMaterialType* type() const override {
        static std::array<QSGMaterialType, 2> types;
        return &types[static_cast<std::size_t>(variant)];
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override {
        return new VideoShader(variant);
    }
    int compare(const QSGMaterial* other) const override {
        // Never batched with another picture: each has its own textures and uniforms.
        return this == other ? 0 : (this < other ? -1 : 1);
    }

    const ShaderVariant variant;
    PlaneTextures& planes;
    int planeCount = 0;
    bool swapRedBlue = false;
    ColorConversion conversion;
};

bool VideoShader::updateUniformData(RenderState& state, QSGMaterial* newMaterial, QSGMaterial*) {
    // Everything is written every time: the block is small, and one shader serves every
    // picture's material.
    const auto* material = static_cast<const VideoMaterial*>(newMaterial);
    const ColorConversion& c = material->conversion;
    Uniforms uniforms{};
    const QMatrix4x4 matrix = state.combinedMatrix();
    std::memcpy(uniforms.matrix, matrix.constData(), sizeof(uniforms.matrix));
    std::memcpy(uniforms.samplesToRgb, c.samplesToRgb.data(), sizeof(uniforms.samplesToRgb));
    std::memcpy(uniforms.gamut, c.gamut.data(), sizeof(uniforms.gamut));
    uniforms.opacity = state.opacity();
    uniforms.transfer = static_cast<qint32>(c.transfer);
    uniforms.planes = material->planeCount;
    uniforms.swapRedBlue = material->swapRedBlue ? 1 : 0;
    uniforms.sourcePeakPQ = c.sourcePeakPQ;
    uniforms.eetfMaxLum = c.eetfMaxLum;
    uniforms.eetfKneeStart = c.eetfKneeStart;
    QByteArray* buffer = state.uniformData();
    Q_ASSERT(buffer->size() >= static_cast<qsizetype>(sizeof(Uniforms)));
    std::memcpy(buffer->data(), &uniforms, sizeof(Uniforms));
    return true;
}

void VideoShader::updateSampledImage(RenderState& state, int binding, QSGTexture** texture,
                                     QSGMaterial* newMaterial, QSGMaterial*) {
    auto* material = static_cast<VideoMaterial*>(newMaterial);
    // Bindings 1…3 are plane0…plane2; missing planes repeat the last one (never sampled).
    const int plane = std::clamp(binding - 1, 0, std::max(material->planeCount - 1, 0));
    PlaneTexture& chosen = material->planes[static_cast<std::size_t>(plane)];
    chosen.setFiltering(QSGTexture::Linear);
    chosen.setHorizontalWrapMode(QSGTexture::ClampToEdge);
    chosen.setVerticalWrapMode(QSGTexture::ClampToEdge);
    // Records a pending upload, if any, in this frame's resource updates.
    chosen.commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    *texture = &chosen;
}

struct PlaneFormat {
    QRhiTexture::Format format;
    int planes;
};

PlaneFormat planeFormatFor(PixelFormat format, int plane) {
    switch (format) {
    case PixelFormat::nv12:
        return {plane == 0 ? QRhiTexture::R8 : QRhiTexture::RG8, 2};
    case PixelFormat::p010:
        return {plane == 0 ? QRhiTexture::R16 : QRhiTexture::RG16, 2};
    case PixelFormat::yuv420p:
        return {QRhiTexture::R8, 3};
    case PixelFormat::yuv420p10:
        return {QRhiTexture::R16, 3};
    case PixelFormat::bgra:
        return {QRhiTexture::BGRA8, 1};
    }
    return {QRhiTexture::UnknownFormat, 0};
}

std::atomic<SoftwareRasterUpload> softwareRasterUpload{SoftwareRasterUpload::scaledOnCpu};

bool drawsInSoftware(QRhi* rhi) {
    const QRhiDriverInfo info = rhi->driverInfo();
    return info.deviceType == QRhiDriverInfo::CpuDevice ||
           RendererProbe::isSoftwareRenderer(info.deviceName.constData());
}

class ShaderPictureNode final : public VideoPictureNode {
public:
    ShaderPictureNode(QRhi* rhi, qreal devicePixelRatio)
        : rhi_(rhi), devicePixelRatio_(devicePixelRatio), softwareRaster_(drawsInSoftware(rhi)),
          geometry_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangleStrip);
        node_.setGeometry(&geometry_);
        node_.setMaterial(&plain_);
        node_.setFlag(QSGNode::OwnedByParent, false);
        appendChildNode(&node_);
        bgraSupported_ = rhi_->isTextureFormatSupported(QRhiTexture::BGRA8);
    }
    ~ShaderPictureNode() override { removeChildNode(&node_); }

    void setPicture(const PixelBufferRef& picture, const QRectF& target, int rotation) override {
        if (picture) {
            const ColorConversion conversion = colorConversion(*picture);
            if (softwareRaster_ && conversion.transfer == ShaderTransfer::sdr &&
                softwareRasterUpload.load() == SoftwareRasterUpload::scaledOnCpu) {
                const QSize size = scaledSize(target, rotation);
                if (picture != shown_ || size != scaledSize_) {
                    uploadScaled(picture, size);
                }
            } else if (picture != shown_ || !scaledSize_.isEmpty()) {
                upload(picture, conversion);
            }
        }
        place(target, rotation);
    }

private:
    // The picture's size in pixels before the quarter turns, once on screen in `target`.
    QSize scaledSize(const QRectF& target, int rotation) const {
        const QSize onScreen(qMax(1, qRound(target.width() * devicePixelRatio_)),
                             qMax(1, qRound(target.height() * devicePixelRatio_)));
        return rotation == 90 || rotation == 270 ? onScreen.transposed() : onScreen;
    }

    void uploadScaled(const PixelBufferRef& picture, QSize size) {
        shown_ = picture;
        scaledSize_ = size;
        const int stride = size.width() * 4;
        scaled_.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height()));
        if (!scaler_.scale(*picture, size.width(), size.height(),
                           bgraSupported_ ? PictureScaler::Layout::bgra
                                          : PictureScaler::Layout::rgba,
                           scaled_.data(), stride)) {
            return;
        }
        PlaneTexture& texture = planes_[0];
        texture.ensure(rhi_, bgraSupported_ ? QRhiTexture::BGRA8 : QRhiTexture::RGBA8, size);
        if (!texture.rhiTexture()) {
            return;
        }
        // The node owns the pixels: each upload replaces the pending one before any reuse.
        texture.setPending(scaled_.data(), static_cast<std::size_t>(stride), size.height(), {});
        texture.setFiltering(QSGTexture::Nearest);
        scaledMaterial_.setTexture(&texture);
        scaledMaterial_.setFiltering(QSGTexture::Nearest);
        if (node_.material() != &scaledMaterial_) {
            node_.setMaterial(&scaledMaterial_);
        }
    }

    void upload(const PixelBufferRef& picture, const ColorConversion& conversion) {
        shown_ = picture;
        scaledSize_ = QSize();
        const PixelFormat format = picture->format();
        int planes = 0;
        for (int plane = 0; plane < picture->planeCount(); ++plane) {
            PlaneFormat textureFormat = planeFormatFor(format, plane);
            planes = textureFormat.planes;
            if (textureFormat.format == QRhiTexture::BGRA8 && !bgraSupported_) {
                textureFormat.format = QRhiTexture::RGBA8;
            }
            PlaneTexture& texture = planes_[static_cast<std::size_t>(plane)];
            texture.ensure(rhi_, textureFormat.format,
                           QSize(picture->planeWidth(plane), picture->planeHeight(plane)));
            texture.setPending(picture->planeData(plane), picture->bytesPerRow(plane),
                               picture->planeHeight(plane), picture);
        }
        VideoMaterial& material = conversion.transfer == ShaderTransfer::sdr ? plain_ : toneMapped_;
        material.planeCount = planes;
        material.swapRedBlue = format == PixelFormat::bgra && !bgraSupported_;
        material.conversion = conversion;
        // The renderer hands the textures out (and so records the uploads) and writes the
        // uniforms at every frame; only a change of material needs the batches rebuilt.
        if (node_.material() != &material) {
            node_.setMaterial(&material);
        }
    }

    void place(const QRectF& target, int rotation) {
        if (target == placed_ && rotation == placedRotation_) {
            return;
        }
        placed_ = target;
        placedRotation_ = rotation;
        const std::array<QPointF, 4> corners = turnedTextureCorners(rotation);
        // Triangle strip order: top-left, bottom-left, top-right, bottom-right.
        QSGGeometry::TexturedPoint2D* v = geometry_.vertexDataAsTexturedPoint2D();
        const auto set = [](QSGGeometry::TexturedPoint2D& vertex, QPointF at, QPointF tex) {
            vertex.set(static_cast<float>(at.x()), static_cast<float>(at.y()),
                       static_cast<float>(tex.x()), static_cast<float>(tex.y()));
        };
        set(v[0], target.topLeft(), corners[0]);
        set(v[1], target.bottomLeft(), corners[3]);
        set(v[2], target.topRight(), corners[1]);
        set(v[3], target.bottomRight(), corners[2]);
        node_.markDirty(QSGNode::DirtyGeometry);
    }

    QRhi* rhi_;
    qreal devicePixelRatio_;
    bool softwareRaster_;
    bool bgraSupported_ = false;
    QSGGeometry geometry_;
    PlaneTextures planes_;
    VideoMaterial plain_{ShaderVariant::plain, planes_};
    VideoMaterial toneMapped_{ShaderVariant::toneMapped, planes_};
    // The CPU-scaled path: Qt's own opaque texture material over planes_[0].
    QSGOpaqueTextureMaterial scaledMaterial_;
    PictureScaler scaler_;
    std::vector<std::uint8_t> scaled_;
    QSize scaledSize_; // empty while the planes path draws
    QSGGeometryNode node_;
    PixelBufferRef shown_;
    QRectF placed_;
    int placedRotation_ = -1;
};

} // namespace

void setSoftwareRasterUpload(SoftwareRasterUpload upload) {
    softwareRasterUpload = upload;
}

VideoPictureNode* makeShaderPictureNode(QQuickWindow* window) {
    QSGRendererInterface* renderer = window ? window->rendererInterface() : nullptr;
    if (!renderer || renderer->graphicsApi() == QSGRendererInterface::Software) {
        return nullptr;
    }
    auto* rhi =
        static_cast<QRhi*>(renderer->getResource(window, QSGRendererInterface::RhiResource));
    if (!rhi) {
        return nullptr;
    }
    return new ShaderPictureNode(rhi, window->effectiveDevicePixelRatio());
}

} // namespace orvanto
