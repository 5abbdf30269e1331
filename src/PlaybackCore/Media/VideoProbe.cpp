/*
 * Fills VideoDetails from a stream's codec parameters, frame rates and side data. videoDetails is
 * the entry point and relies on the stream having codec parameters, which streamInfo checks before
 * calling it. Enum fields are read as integers and compared with FFmpeg's constants, and colour
 * values are range-checked before they are turned into names. Rotation comes from the display
 * matrix, and the dynamic range from Dolby Vision side data or the transfer function.
 */
#include "PlaybackCore/Media/MediaProbe.h"

#include "PlaybackCore/Foundation/FFmpegCompat.h"
#include "PlaybackCore/Media/ProbeText.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace orvanto::MediaProbe {

using probe_detail::ffmpegText;

namespace {

// The integer in an FFmpeg enum field. FFmpeg can leave values outside its own enums there
// (copied from a damaged container unchecked): loading such a field as its enum type is
// undefined, so it is read as the integer it holds and compared as one.
template <class Enum>
int rawValue(const Enum& field) {
    // The copy below reads exactly one int, so an enum of another size must fail to compile.
    static_assert(sizeof(Enum) == sizeof(int));
    int value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// A display matrix is nine 32-bit values.
constexpr std::size_t displayMatrixSize = 9 * sizeof(std::int32_t);

double sampleAspectRatio(const AVStream* stream) {
    AVRational ratio = stream->codecpar->sample_aspect_ratio;
    // FFmpeg writes an unknown ratio as 0/1. The codec's ratio is tried first, then the
    // container's, and square pixels are the last resort. A ratio of 16/15 gives about 1.067.
    if (ratio.num < 1 || ratio.den < 1) {
        ratio = stream->sample_aspect_ratio;
    }
    if (ratio.num < 1 || ratio.den < 1) {
        return 1.0;
    }
    return static_cast<double>(ratio.num) / ratio.den;
}

std::optional<double> frameRate(const AVStream* stream) {
    // The average rate is preferred, and r_frame_rate is used only when the average is not a
    // positive fraction. 24000/1001 gives about 23.976; testing the denominator also prevents a
    // division by zero.
    for (AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            return static_cast<double>(rate.num) / rate.den;
        }
    }
    return std::nullopt;
}

std::optional<std::string> colorRange(int range) {
    if (range == AVCOL_RANGE_UNSPECIFIED) {
        return std::nullopt;
    }
    // FFmpeg's JPEG range is the full range.
    return range == AVCOL_RANGE_JPEG ? "Full" : "Limited";
}

DynamicRange dynamicRange(const AVStream* stream) {
    std::size_t size = 0;
    // This test must come first: a Dolby Vision stream can also carry the PQ transfer function and
    // would otherwise be reported as HDR10. Only the presence of the side data counts; its content
    // and size are not used.
    if (compat::streamSideData(stream, AV_PKT_DATA_DOVI_CONF, &size) != nullptr) {
        return DynamicRange::dolbyVision;
    }
    const int transfer = rawValue(stream->codecpar->color_trc);
    // The PQ transfer function alone decides for HDR10; no mastering metadata is looked for.
    if (transfer == AVCOL_TRC_SMPTE2084) {
        return DynamicRange::hdr10;
    }
    if (transfer == AVCOL_TRC_ARIB_STD_B67) {
        return DynamicRange::hlg;
    }
    return DynamicRange::sdr;
}

} // namespace

VideoDetails videoDetails(const AVStream* stream) {
    const AVCodecParameters* parameters = stream->codecpar;
    VideoDetails video;
    video.width = parameters->width;
    video.height = parameters->height;
    video.sampleAspectRatio = sampleAspectRatio(stream);
    video.frameRate = frameRate(stream);

    auto pixelFormat = static_cast<AVPixelFormat>(parameters->format);
    // An unknown format has neither a name nor a descriptor, so pixel format and bit depth are
    // both left absent.
    video.pixelFormat = ffmpegText(av_get_pix_fmt_name(pixelFormat));
    if (const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(pixelFormat)) {
        // For yuv420p10le the first component is luma with a depth of 10.
        video.bitDepth = descriptor->comp[0].depth;
    }

    // Only values inside FFmpeg's enums are named; others stay unknown.
    const int primaries = rawValue(parameters->color_primaries);
    // "Unspecified" is excluded by hand because FFmpeg has a name for it, which would appear as if
    // it were information. The range test comes before the cast back to the enum type.
    if (primaries != AVCOL_PRI_UNSPECIFIED && primaries >= 0 && primaries < AVCOL_PRI_NB) {
        video.colorPrimaries =
            ffmpegText(av_color_primaries_name(static_cast<AVColorPrimaries>(primaries)));
    }
    const int transfer = rawValue(parameters->color_trc);
    if (transfer != AVCOL_TRC_UNSPECIFIED && transfer >= 0 && transfer < AVCOL_TRC_NB) {
        video.colorTransfer = ffmpegText(
            av_color_transfer_name(static_cast<AVColorTransferCharacteristic>(transfer)));
    }
    const int matrix = rawValue(parameters->color_space);
    // Zero is a real value here, the one for RGB, so it is not treated as missing.
    if (matrix != AVCOL_SPC_UNSPECIFIED && matrix >= 0 && matrix < AVCOL_SPC_NB) {
        video.colorMatrix = ffmpegText(av_color_space_name(static_cast<AVColorSpace>(matrix)));
    }
    video.colorRange = colorRange(rawValue(parameters->color_range));
    video.dynamicRange = dynamicRange(stream);
    video.rotation = rotation(stream);
    video.fieldOrder = fieldOrderName(rawValue(parameters->field_order));
    return video;
}

int rotation(const AVStream* stream) {
    std::size_t size = 0;
    const std::uint8_t* matrix = compat::streamSideData(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // Without side data the matrix is null, which the overload below answers with 0.
    return rotation(matrix, size);
}

int rotation(const std::uint8_t* matrix, std::size_t size) {
    if (matrix == nullptr || size < displayMatrixSize) {
        return 0;
    }
    // Side data is only byte-aligned in principle: copy before reading 32-bit values.
    std::int32_t values[9];
    std::memcpy(values, matrix, sizeof values);
    double counterClockwise = av_display_rotation_get(values);
    // A matrix that cannot be inverted gives NaN, for which lround has no defined result.
    if (!std::isfinite(counterClockwise)) {
        return 0;
    }
    // FFmpeg's angle is counter-clockwise, hence the division by -90. An angle of -90 gives 1 turn
    // and 90 degrees; an angle of 90 gives -1 turn, then -90, which the last line lifts to 270.
    // Slightly skewed angles snap to the nearest quarter: -88 also gives 90.
    long quarterTurns = std::lround(counterClockwise / -90.0);
    long degrees = (quarterTurns * 90) % 360;
    return static_cast<int>(degrees < 0 ? degrees + 360 : degrees);
}

std::optional<std::string> fieldOrderName(int fieldOrder) {
    // The grouping follows the field that is coded first. Which field is displayed first, the
    // difference between TT and TB, does not change the text.
    switch (fieldOrder) {
    case AV_FIELD_PROGRESSIVE:
        return "Progressive";
    case AV_FIELD_TT:
    case AV_FIELD_TB:
        return "Interlaced (top first)";
    case AV_FIELD_BB:
    case AV_FIELD_BT:
        return "Interlaced (bottom first)";
    default:
        return std::nullopt;
    }
}

} // namespace orvanto::MediaProbe
