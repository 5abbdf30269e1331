/*
 * Converts and scales a picture buffer into memory owned by the caller, and maps buffer formats
 * and matrices to libswscale's constants. scale() looks up the source format, fetches or rebuilds
 * the cached context, sets the colour details and then runs the conversion. The two mapping
 * functions keep no state.
 */
#include "PlaybackCore/Engine/PictureScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace orvanto {

int swscaleFormatOf(PixelFormat format) {
    switch (format) {
    case PixelFormat::nv12:
        return AV_PIX_FMT_NV12;
    case PixelFormat::p010:
        return AV_PIX_FMT_P010LE;
    case PixelFormat::bgra:
        return AV_PIX_FMT_BGRA;
    case PixelFormat::yuv420p:
        return AV_PIX_FMT_YUV420P;
    case PixelFormat::yuv420p10:
        return AV_PIX_FMT_YUV420P10LE;
    }
    // Reached only by a value outside the cases above; scale() and FrameCapture::render() both
    // test for it and give up.
    return AV_PIX_FMT_NONE;
}

int swscaleColorspaceOf(const PixelBuffer& buffer) {
    switch (buffer.attachments().matrix) {
    case YCbCrMatrix::bt709:
        return SWS_CS_ITU709;
    case YCbCrMatrix::bt601:
        return SWS_CS_ITU601;
    case YCbCrMatrix::smpte240m:
        return SWS_CS_SMPTE240M;
    case YCbCrMatrix::bt2020:
        return SWS_CS_BT2020;
    case YCbCrMatrix::unspecified:
        break;
    }
    // Decided by the stored height, not the output size: 576 lines give 601 and 720 give 709,
    // however small the result is drawn.
    return buffer.height() < 720 ? SWS_CS_ITU601 : SWS_CS_ITU709;
}

namespace {

AVPixelFormat outputFormatOf(PictureScaler::Layout layout) {
    switch (layout) {
    case PictureScaler::Layout::bgra:
        return AV_PIX_FMT_BGRA;
    case PictureScaler::Layout::rgba:
        return AV_PIX_FMT_RGBA;
    case PictureScaler::Layout::rgba64:
        return AV_PIX_FMT_RGBA64;
    }
    return AV_PIX_FMT_BGRA;
}

} // namespace

PictureScaler::~PictureScaler() {
    sws_freeContext(sws_);
}

bool PictureScaler::scale(const PixelBuffer& buffer, int width, int height, Layout layout,
                          std::uint8_t* out, int stride) {
    const auto source = static_cast<AVPixelFormat>(swscaleFormatOf(buffer.format()));
    if (buffer.width() <= 0 || buffer.height() <= 0 || width <= 0 || height <= 0 ||
        source == AV_PIX_FMT_NONE) {
        return false;
    }
    // May free the old context and return a new one, so the result always replaces sws_; after a
    // null the next call starts afresh.
    sws_ = sws_getCachedContext(sws_, buffer.width(), buffer.height(), source, width, height,
                                outputFormatOf(layout), SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) {
        return false;
    }
    // Repeated for each picture, since a reused context still holds the matrix and range of the
    // picture before it.
    if (buffer.format() != PixelFormat::bgra) {
        const int* coefficients = sws_getCoefficients(swscaleColorspaceOf(buffer));
        const int fullRange = buffer.range() == ColorRange::full ? 1 : 0;
        sws_setColorspaceDetails(sws_, coefficients, fullRange, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
    }
    const std::uint8_t* sourceData[4] = {};
    int sourceStrides[4] = {};
    for (int plane = 0; plane < buffer.planeCount(); ++plane) {
        sourceData[plane] = buffer.planeData(plane);
        sourceStrides[plane] = static_cast<int>(buffer.bytesPerRow(plane));
    }
    // Every output layout is packed, so only the first plane is used.
    std::uint8_t* destination[4] = {out, nullptr, nullptr, nullptr};
    const int destinationStrides[4] = {stride, 0, 0, 0};
    // Success means every output row was written: scaling 1080 lines to 540 must return 540, and
    // an error code or a smaller count gives false.
    return sws_scale(sws_, sourceData, sourceStrides, 0, buffer.height(), destination,
                     destinationStrides) == height;
}

} // namespace orvanto
