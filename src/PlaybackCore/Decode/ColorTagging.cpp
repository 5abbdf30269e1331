/*
 * Translates FFmpeg's colour, aspect ratio and HDR values into the player's own tag types.
 * colorAttachments() gathers the tags of one frame by calling the small mapping functions, while
 * streamHdrMetadata() reads the light levels of a whole stream through the same two HDR
 * converters. The functions keep no state, and the results hold converted values rather than
 * pointers into the frame or stream.
 */
#include "PlaybackCore/Decode/ColorTagging.h"

namespace orvanto {

namespace {

// Pictures below this many lines are treated as standard definition when untagged.
constexpr int kHighDefinitionLines = 720;

} // namespace

// The height decides only when the value is unspecified or not listed: 576 lines give SMPTE-C, 720
// lines give BT.709. An explicit tag wins at any size.
ColorPrimaries colorPrimaries(AVColorPrimaries primaries, int height) {
    switch (primaries) {
    case AVCOL_PRI_BT709:
        return ColorPrimaries::bt709;
    case AVCOL_PRI_BT470BG:
        return ColorPrimaries::ebu3213;
    // Both standards define the same primaries, so they share one tag.
    case AVCOL_PRI_SMPTE170M:
    case AVCOL_PRI_SMPTE240M:
        return ColorPrimaries::smpteC;
    case AVCOL_PRI_BT2020:
        return ColorPrimaries::bt2020;
    case AVCOL_PRI_SMPTE432:
        return ColorPrimaries::p3D65;
    default:
        return height < kHighDefinitionLines ? ColorPrimaries::smpteC : ColorPrimaries::bt709;
    }
}

// Takes no height, unlike its neighbours: BT.601 and BT.709 use the same curve, so SD and HD need
// no separate fallback. Values not listed also end up as BT.709.
TransferFunction transferFunction(AVColorTransferCharacteristic transfer) {
    switch (transfer) {
    case AVCOL_TRC_LINEAR:
        return TransferFunction::linear;
    case AVCOL_TRC_IEC61966_2_1:
        return TransferFunction::sRGB;
    case AVCOL_TRC_SMPTE2084:
        return TransferFunction::pq;
    case AVCOL_TRC_ARIB_STD_B67:
        return TransferFunction::hlg;
    default:
        return TransferFunction::bt709;
    }
}

YCbCrMatrix ycbcrMatrix(AVColorSpace space, int height) {
    switch (space) {
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return YCbCrMatrix::bt2020;
    case AVCOL_SPC_SMPTE240M:
        return YCbCrMatrix::smpte240m;
    // The 625-line and 525-line systems differ in primaries but share these matrix coefficients.
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return YCbCrMatrix::bt601;
    case AVCOL_SPC_BT709:
        return YCbCrMatrix::bt709;
    default:
        return height < kHighDefinitionLines ? YCbCrMatrix::bt601 : YCbCrMatrix::bt709;
    }
}

PixelAspectRatio pixelAspectRatio(AVRational frameSampleAspectRatio,
                                  AVRational streamSampleAspectRatio) {
    AVRational ratio = frameSampleAspectRatio;
    // FFmpeg writes an unknown ratio as 0/1, which fails this test and hands over to the stream's
    // ratio.
    if (ratio.num <= 0 || ratio.den <= 0) {
        ratio = streamSampleAspectRatio;
    }
    // Checked again because the stream's ratio may be unknown too. Equal terms such as 1:1 mean
    // square pixels and take the default below; 16:15 is passed on as it is.
    if (ratio.num > 0 && ratio.den > 0 && ratio.num != ratio.den) {
        return PixelAspectRatio{ratio.num, ratio.den};
    }
    return PixelAspectRatio{};
}

std::optional<MasteringDisplay> masteringDisplay(const AVMasteringDisplayMetadata& metadata) {
    if (!metadata.has_primaries && !metadata.has_luminance) {
        return std::nullopt;
    }
    MasteringDisplay display;
    // The white point has no flag of its own and comes with the primaries. Coordinates are
    // rationals, so 35400/50000 becomes 0.708.
    if (metadata.has_primaries) {
        // FFmpeg's order is red, green, blue.
        display.redX = av_q2d(metadata.display_primaries[0][0]);
        display.redY = av_q2d(metadata.display_primaries[0][1]);
        display.greenX = av_q2d(metadata.display_primaries[1][0]);
        display.greenY = av_q2d(metadata.display_primaries[1][1]);
        display.blueX = av_q2d(metadata.display_primaries[2][0]);
        display.blueY = av_q2d(metadata.display_primaries[2][1]);
        display.whiteX = av_q2d(metadata.white_point[0]);
        display.whiteY = av_q2d(metadata.white_point[1]);
    }
    // Either half may be present alone; the other then keeps the defaults of MasteringDisplay.
    // Luminance is in candelas per square metre: 10000000/10000 becomes 1000.
    if (metadata.has_luminance) {
        display.minLuminance = av_q2d(metadata.min_luminance);
        display.maxLuminance = av_q2d(metadata.max_luminance);
    }
    return display;
}

std::optional<ContentLightLevel> contentLightLevel(const AVContentLightMetadata& metadata) {
    // One non-zero level is enough to keep both, so a MaxCLL of 1000 with a MaxFALL of 0 is
    // returned as 1000 and 0.
    if (metadata.MaxCLL == 0 && metadata.MaxFALL == 0) {
        return std::nullopt;
    }
    return ContentLightLevel{static_cast<double>(metadata.MaxCLL),
                             static_cast<double>(metadata.MaxFALL)};
}

HdrMetadata streamHdrMetadata(const AVStream* stream) {
    HdrMetadata hdr;
    // A null stream is accepted and gives empty metadata.
    if (!stream) {
        return hdr;
    }
    std::size_t size = 0;
    // The size is checked before the cast, so a block too short for the structure is ignored
    // instead of being read past its end.
    if (const std::uint8_t* data =
            av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
        data && size >= sizeof(AVMasteringDisplayMetadata)) {
        hdr.masteringDisplay =
            masteringDisplay(*reinterpret_cast<const AVMasteringDisplayMetadata*>(data));
    }
    // Looked up separately from the mastering display, since a stream may state one without the
    // other.
    if (const std::uint8_t* data =
            av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
        data && size >= sizeof(AVContentLightMetadata)) {
        hdr.contentLightLevel =
            contentLightLevel(*reinterpret_cast<const AVContentLightMetadata*>(data));
    }
    return hdr;
}

// The frame must not be null. Primaries and matrix both receive the frame's height, so untagged
// pictures fall back to the same SD or HD side for both.
ColorAttachments colorAttachments(const AVFrame* frame, AVRational streamSampleAspectRatio) {
    ColorAttachments tags;
    tags.primaries = colorPrimaries(frame->color_primaries, frame->height);
    tags.transfer = transferFunction(frame->color_trc);
    tags.matrix = ycbcrMatrix(frame->colorspace, frame->height);
    tags.pixelAspect = pixelAspectRatio(frame->sample_aspect_ratio, streamSampleAspectRatio);
    // Only the frame's own side data is read here. Without it the light levels stay unset, and a
    // caller can tell that the picture stated none and turn to the stream's.
    if (const AVFrameSideData* side =
            av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        side && side->size >= sizeof(AVMasteringDisplayMetadata)) {
        tags.masteringDisplay =
            masteringDisplay(*reinterpret_cast<const AVMasteringDisplayMetadata*>(side->data));
    }
    if (const AVFrameSideData* side =
            av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
        side && side->size >= sizeof(AVContentLightMetadata)) {
        tags.contentLightLevel =
            contentLightLevel(*reinterpret_cast<const AVContentLightMetadata*>(side->data));
    }
    return tags;
}
} // namespace orvanto
