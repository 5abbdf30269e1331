/*
 * Takes a decoded frame to a pixel buffer by one of three routes: wrapping its planes, copying
 * them, or converting them with libswscale. A hardware frame is first brought into memory and then
 * follows the software path, with wrapping ruled out. The software path builds a key from size,
 * formats and range, and ensure() must run on that key before the method, scaler or buffer
 * description is used, because all three belong to the current key.
 */
#include "PlaybackCore/Decode/PixelBufferConverter.h"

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

// The default stands for BGRA, the one other target that gets this far: convertSoftware() returns
// before building a key when targetFormat() gives AV_PIX_FMT_NONE.
PixelFormat platformFormat(std::int32_t target) {
    switch (target) {
    case AV_PIX_FMT_NV12:
        return PixelFormat::nv12;
    case AV_PIX_FMT_P010LE:
        return PixelFormat::p010;
    case AV_PIX_FMT_YUV420P:
        return PixelFormat::yuv420p;
    case AV_PIX_FMT_YUV420P10LE:
        return PixelFormat::yuv420p10;
    default:
        return PixelFormat::bgra;
    }
}

// Copies `frame`'s planes into `buffer`, which has the same layout and size.
void copyPlanes(PixelBuffer& buffer, const AVFrame* frame) {
    const int sampleBytes = PixelBuffer::bytesPerSample(buffer.format());
    const bool interleaved =
        buffer.format() == PixelFormat::nv12 || buffer.format() == PixelFormat::p010;
    for (int plane = 0; plane < buffer.planeCount(); ++plane) {
        // Chroma rows of NV12/P010 hold planeWidth() Cb,Cr pairs: two samples each.
        const int samplesPerRow = buffer.planeWidth(plane) * (plane > 0 && interleaved ? 2 : 1);
        // Source and destination strides may differ, so the copy goes row by row and moves only
        // the picture's own bytes, not the padding. For 8-bit NV12 at 1920 wide, a chroma row is
        // 960 pairs, or 1920 samples.
        av_image_copy_plane(buffer.planeData(plane), static_cast<int>(buffer.bytesPerRow(plane)),
                            frame->data[plane], frame->linesize[plane], samplesPerRow * sampleBytes,
                            buffer.planeHeight(plane));
    }
}

// Whether the decoder's planes can be handed on as they are: counted references to every
// plane, rows top to bottom.
bool hasSharablePlanes(const AVFrame* frame, int planeCount) {
    for (int plane = 0; plane < planeCount; ++plane) {
        // A negative line size means rows stored bottom to top. share() casts line sizes to an
        // unsigned type, so such frames have to be turned away here.
        if (!frame->data[plane] || frame->linesize[plane] <= 0 ||
            !av_frame_get_plane_buffer(const_cast<AVFrame*>(frame), plane)) {
            return false;
        }
    }
    return true;
}

// The same layout without the "j" (full-range) alias: libswscale's fast unscaled paths only
// serve the plain formats, and the range is given to the scaler explicitly anyway.
AVPixelFormat withoutJpegAlias(AVPixelFormat format) {
    // The alias carries the range in its name, so whoever drops it must keep the range elsewhere:
    // isFullRange() reads it from the original format and the key stores it.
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
    const AVPixelFormat source = withoutJpegAlias(static_cast<AVPixelFormat>(key.source));
    // The alias is removed before comparing, so a YUVJ420P source with a YUV420P target counts as
    // equal and is shared rather than scaled.
    if (source != key.target) {
        return Method::scale;
    }
    return key.target == AV_PIX_FMT_YUV420P || key.target == AV_PIX_FMT_YUV420P10LE ? Method::share
                                                                                    : Method::copy;
}
PixelBufferConverter::~PixelBufferConverter() = default;

AVPixelFormat PixelBufferConverter::targetFormat(AVPixelFormat source) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL)) {
        return AV_PIX_FMT_NONE;
    }
    // Tested before the depth, so RGB of more than 8 bits also becomes BGRA.
    if (descriptor->flags & AV_PIX_FMT_FLAG_RGB) {
        return AV_PIX_FMT_BGRA;
    }
    const AVPixelFormat plain = withoutJpegAlias(source);
    if (plain == AV_PIX_FMT_YUV420P || plain == AV_PIX_FMT_YUV420P10LE) {
        return plain;
    }
    // Only the first component's depth decides: 8-bit 4:2:2 becomes NV12, while 10-bit 4:2:2 and
    // 12-bit 4:2:0 become P010.
    return descriptor->comp[0].depth <= 8 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_P010LE;
}

bool PixelBufferConverter::isFullRange(const AVFrame* frame) {
    const AVPixFmtDescriptor* descriptor =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        return false;
    }
    // Either sign is enough: a "yuvj" format is full range even when the frame's color_range field
    // is left unspecified.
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
    // Hardware formats must branch off here, because targetFormat() answers AV_PIX_FMT_NONE for
    // them and the software path would return no buffer.
    if (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) {
        return download(frame);
    }
    return convertSoftware(frame, Planes::mayShare);
}

void PixelBufferConverter::ensure(const Key& key) {
    if (!key_ || *key_ != key) {
        rebuild(key);
        // Stored only after rebuild() has succeeded. If it throws, the key stays empty and the
        // next frame tries again instead of using a half-built state.
        key_ = key;
    }
}

void PixelBufferConverter::rebuild(const Key& key) {
    key_.reset();
    sws_.reset();
    pool_.reset();
    // Counts attempts, so a rebuild that fails to make its scaler is included.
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
        // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point,
        // leaves the picture's levels unadjusted.
        sws_setColorspaceDetails(sws_.get(), coefficients, range, coefficients, range, 0, 1 << 16,
                                 1 << 16);
    }

    // Both the pool's buffers and the wrapped ones are made from this description, so it is set
    // for every method.
    PixelBufferDescription description;
    description.format = platformFormat(key.target);
    description.width = key.width;
    description.height = key.height;
    description.fullRange = key.fullRange;
    description_ = description;
}

PixelBufferRef PixelBufferConverter::takeBuffer() {
    // A failed creation leaves the pool empty, so the next picture tries again.
    if (!pool_) {
        pool_ = PixelBufferPool::create(description_, PixelBufferPool::kDefaultMinimumBufferCount);
        if (!pool_) {
            throw PlaybackError::outOfMemory();
        }
    }
    PixelBufferRef buffer = pool_->createPixelBuffer();
    if (!buffer) {
        throw PlaybackError::outOfMemory();
    }
    return buffer;
}

PixelBufferRef PixelBufferConverter::convertSoftware(const AVFrame* frame, Planes sharing) {
    const auto source = static_cast<AVPixelFormat>(frame->format);
    const AVPixelFormat target = targetFormat(source);
    if (target == AV_PIX_FMT_NONE) {
        return nullptr;
    }
    // The source is stored with its alias, so a change between YUVJ420P and YUV420P causes a
    // rebuild even at the same size.
    const Key key{frame->width, frame->height, source, target, isFullRange(frame)};
    ensure(key);
    if (method_ == Method::scale && !sws_) {
        return nullptr;
    }
    if (method_ == Method::share && sharing == Planes::mayShare && hasSharablePlanes(frame, 3)) {
        return share(frame);
    }

    PixelBufferRef buffer = takeBuffer();
    // Frames of the share method also land here when their planes cannot be wrapped. Source and
    // target layouts are equal in both cases, so a plain copy is enough.
    if (method_ != Method::scale) {
        copyPlanes(*buffer, frame);
        return buffer;
    }
    // libswscale takes arrays of four planes; the entries the buffer does not use stay null.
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

PixelBufferRef PixelBufferConverter::share(const AVFrame* frame) {
    // The clone is a new frame that refers to the same plane memory, so the pixels outlive the
    // decoder's own frame, which VideoDecoder unreferences after each picture.
    AVFrame* held = av_frame_clone(frame);
    if (!held) {
        throw PlaybackError::outOfMemory();
    }
    BorrowedPlanes planes;
    for (int plane = 0; plane < 3; ++plane) {
        planes.data[plane] = held->data[plane];
        planes.bytesPerRow[plane] = static_cast<std::size_t>(held->linesize[plane]);
    }
    // The frame reference goes with the buffer's last holder, on that holder's thread.
    PixelBufferRef buffer =
        PixelBuffer::wrap(description_, planes, [held]() mutable { av_frame_free(&held); });
    if (!buffer) {
        throw PlaybackError::outOfMemory();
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
    // The frame is reused, so any earlier reference and its fields must go before a new surface is
    // mapped into it.
    av_frame_unref(surface);
    // Map the surface for reading, in its own layout; a device that cannot map gets a
    // transfer into memory FFmpeg allocates. Either way the pool buffer is written once,
    // by the copy or conversion below, with the display size: the surface's allocated size
    // may be larger than the buffer.
    const auto* frames = reinterpret_cast<const AVHWFramesContext*>(frame->hw_frames_ctx->data);
    // The preset format asks both the map and the transfer for the surface's own software layout.
    // Unreferencing resets it, which is why it is set again before the fallback.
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
    // The copy reads the display size, so a smaller surface would be read past its end. A larger
    // one is cropped: 1088 rows for a 1080-row frame are cut to 1080 below.
    if (surface->width < frame->width || surface->height < frame->height) {
        av_frame_unref(surface);
        return nullptr;
    }
    surface->width = frame->width;
    surface->height = frame->height;
    // isFullRange() will look at the surface, not at the hardware frame, so the range has to be
    // carried over.
    surface->color_range = frame->color_range;
    PixelBufferRef buffer;
    try {
        buffer = convertSoftware(surface, Planes::copy);
    } catch (...) {
        // The surface frame is a member, so without this an exception would leave the mapping held
        // until the next download or the converter's end.
        av_frame_unref(surface);
        throw;
    }
    av_frame_unref(surface);
    return buffer;
}

} // namespace orvanto
