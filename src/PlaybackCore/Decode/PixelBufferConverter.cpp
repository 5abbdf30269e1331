#include "PlaybackCore/Decode/PixelBufferConverter.h"

#include "PlaybackCore/Decode/P010Rows.h"

#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/PlaybackError.h"

#include <cstring>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace orvanto {

namespace {

PixelFormat platformFormat(std::int32_t target) {
    switch (target) {
    case AV_PIX_FMT_NV12:
        return PixelFormat::nv12;
    case AV_PIX_FMT_P010LE:
        return PixelFormat::p010;
    default:
        return PixelFormat::bgra;
    }
}

int bytesPerSample(PixelFormat format) {
    return format == PixelFormat::nv12 ? 1 : format == PixelFormat::p010 ? 2 : 4;
}

// Copies `frame`'s planes into `buffer`, which has the same layout and size.
void copyPlanes(PixelBuffer& buffer, const AVFrame* frame) {
    const int sampleBytes = bytesPerSample(buffer.format());
    for (int plane = 0; plane < buffer.planeCount(); ++plane) {
        // Chroma rows of NV12/P010 hold planeWidth() Cb,Cr pairs: two samples each.
        const int samplesPerRow = plane == 0 ? buffer.planeWidth(0) : buffer.planeWidth(plane) * 2;
        av_image_copy_plane(buffer.planeData(plane), static_cast<int>(buffer.bytesPerRow(plane)),
                            frame->data[plane], frame->linesize[plane], samplesPerRow * sampleBytes,
                            buffer.planeHeight(plane));
    }
}

// yuv420p10le → P010: luma shifted, chroma shifted and interleaved, in one pass, by the
// processor's fastest row kernels (libswscale has no fast path for this pair).
void planar10ToP010(PixelBuffer& buffer, const AVFrame* frame) {
    const p010::RowKernels& kernels = p010::rowKernels();
    const int lumaRows = buffer.planeHeight(0);
    const int lumaWidth = buffer.planeWidth(0);
    const std::size_t lumaStride = buffer.bytesPerRow(0);
    std::uint8_t* luma = buffer.planeData(0);
    for (int row = 0; row < lumaRows; ++row) {
        kernels.shift(
            reinterpret_cast<const std::uint16_t*>(frame->data[0] + row * frame->linesize[0]),
            reinterpret_cast<std::uint16_t*>(luma + row * lumaStride), lumaWidth);
    }
    const int chromaRows = buffer.planeHeight(1);
    const int pairs = buffer.planeWidth(1);
    const std::size_t chromaStride = buffer.bytesPerRow(1);
    std::uint8_t* chroma = buffer.planeData(1);
    for (int row = 0; row < chromaRows; ++row) {
        kernels.interleave(
            reinterpret_cast<const std::uint16_t*>(frame->data[1] + row * frame->linesize[1]),
            reinterpret_cast<const std::uint16_t*>(frame->data[2] + row * frame->linesize[2]),
            reinterpret_cast<std::uint16_t*>(chroma + row * chromaStride), pairs);
    }
}

// The same layout without the "j" (full-range) alias: libswscale's fast unscaled paths only
// serve the plain formats, and the range is given to the scaler explicitly anyway.
AVPixelFormat withoutJpegAlias(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

} // namespace

PixelBufferConverter::PixelBufferConverter() = default;

PixelBufferConverter::Method PixelBufferConverter::methodFor(const Key& key) {
    if (key.source == key.target) {
        return Method::copy;
    }
    if (key.source == AV_PIX_FMT_YUV420P10LE && key.target == AV_PIX_FMT_P010LE) {
        return Method::planar10ToP010;
    }
    return Method::scale;
}
PixelBufferConverter::~PixelBufferConverter() = default;

AVPixelFormat PixelBufferConverter::targetFormat(AVPixelFormat source) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL)) {
        return AV_PIX_FMT_NONE;
    }
    if (descriptor->flags & AV_PIX_FMT_FLAG_RGB) {
        return AV_PIX_FMT_BGRA;
    }
    return descriptor->comp[0].depth <= 8 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_P010LE;
}

bool PixelBufferConverter::isFullRange(const AVFrame* frame) {
    const AVPixFmtDescriptor* descriptor =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        return false;
    }
    return frame->color_range == AVCOL_RANGE_JPEG || std::strncmp(descriptor->name, "yuvj", 4) == 0;
}

PixelBufferRef PixelBufferConverter::convert(const AVFrame* frame) {
    if (frame->width <= 0 || frame->height <= 0) {
        return nullptr;
    }
    const AVPixFmtDescriptor* descriptor =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!descriptor) {
        return nullptr;
    }
    if (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) {
        return download(frame);
    }
    return convertSoftware(frame);
}

void PixelBufferConverter::ensure(const Key& key) {
    if (!key_ || *key_ != key) {
        rebuild(key);
        key_ = key;
    }
}

void PixelBufferConverter::rebuild(const Key& key) {
    key_.reset();
    sws_.reset();
    pool_.reset();
    ++rebuildCount_;

    method_ = methodFor(key);
    if (method_ == Method::scale) {
        // Same size in and out: no resizing happens, the filter only shapes chroma.
        const AVPixelFormat source = withoutJpegAlias(static_cast<AVPixelFormat>(key.source));
        sws_.reset(sws_getContext(key.width, key.height, source, key.width, key.height,
                                  static_cast<AVPixelFormat>(key.target), SWS_BILINEAR, nullptr,
                                  nullptr, nullptr));
        if (!sws_) {
            throw PlaybackError::decoderUnavailable("this pixel format");
        }
        // Source and destination share one range, so samples are kept, never expanded.
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        const int range = key.fullRange ? 1 : 0;
        sws_setColorspaceDetails(sws_.get(), coefficients, range, coefficients, range, 0, 1 << 16,
                                 1 << 16);
    }

    PixelBufferDescription description;
    description.format = platformFormat(key.target);
    description.width = key.width;
    description.height = key.height;
    description.fullRange = key.fullRange;
    pool_ = PixelBufferPool::create(description, PixelBufferPool::kDefaultMinimumBufferCount);
    if (!pool_) {
        sws_.reset();
        throw PlaybackError::outOfMemory();
    }
}

PixelBufferRef PixelBufferConverter::takeBuffer() {
    PixelBufferRef buffer = pool_->createPixelBuffer();
    if (!buffer) {
        throw PlaybackError::outOfMemory();
    }
    return buffer;
}

PixelBufferRef PixelBufferConverter::convertSoftware(const AVFrame* frame) {
    const auto source = static_cast<AVPixelFormat>(frame->format);
    const AVPixelFormat target = targetFormat(source);
    if (target == AV_PIX_FMT_NONE) {
        return nullptr;
    }
    const Key key{frame->width, frame->height, source, target, isFullRange(frame)};
    ensure(key);
    if (!pool_ || (method_ == Method::scale && !sws_)) {
        return nullptr;
    }

    PixelBufferRef buffer = takeBuffer();
    if (method_ == Method::copy) {
        copyPlanes(*buffer, frame);
        return buffer;
    }
    if (method_ == Method::planar10ToP010) {
        planar10ToP010(*buffer, frame);
        return buffer;
    }
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int plane = 0; plane < buffer->planeCount(); ++plane) {
        planes[plane] = buffer->planeData(plane);
        strides[plane] = static_cast<int>(buffer->bytesPerRow(plane));
    }
    const int rows =
        sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (rows < 1) {
        return nullptr;
    }
    return buffer;
}

PixelBufferRef PixelBufferConverter::download(const AVFrame* frame) {
    if (!frame->hw_frames_ctx) {
        return nullptr;
    }
    if (!surface_) {
        surface_ = makeFrame();
        if (!surface_) {
            throw PlaybackError::outOfMemory();
        }
    }
    AVFrame* surface = surface_.get();
    av_frame_unref(surface);
    // Map the surface for reading, in its own layout; a device that cannot map gets a
    // transfer into memory FFmpeg allocates. Either way the pool buffer is written once,
    // by the copy or conversion below, with the display size: the surface's allocated size
    // may be larger than the buffer.
    const auto* frames = reinterpret_cast<const AVHWFramesContext*>(frame->hw_frames_ctx->data);
    surface->format = frames->sw_format;
    int status = av_hwframe_map(surface, frame, AV_HWFRAME_MAP_READ);
    if (status < 0) {
        av_frame_unref(surface);
        surface->format = frames->sw_format;
        status = av_hwframe_transfer_data(surface, frame, 0);
    }
    if (status < 0) {
        av_frame_unref(surface);
        throw FFmpegError(status, "Decode video");
    }
    if (surface->width < frame->width || surface->height < frame->height) {
        av_frame_unref(surface);
        return nullptr;
    }
    surface->width = frame->width;
    surface->height = frame->height;
    surface->color_range = frame->color_range;
    PixelBufferRef buffer;
    try {
        buffer = convertSoftware(surface);
    } catch (...) {
        av_frame_unref(surface);
        throw;
    }
    av_frame_unref(surface);
    return buffer;
}

} // namespace orvanto
