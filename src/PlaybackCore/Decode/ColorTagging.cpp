#include "PlaybackCore/Decode/ColorTagging.h"

namespace orvanto {

namespace {

// Pictures below this many lines are treated as standard definition when untagged.
constexpr int kHighDefinitionLines = 720;

} // namespace

ColorPrimaries colorPrimaries(AVColorPrimaries primaries, int height) {
    switch (primaries) {
    case AVCOL_PRI_BT709:
        return ColorPrimaries::bt709;
    case AVCOL_PRI_BT470BG:
        return ColorPrimaries::ebu3213;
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
    if (ratio.num <= 0 || ratio.den <= 0) {
        ratio = streamSampleAspectRatio;
    }
    if (ratio.num > 0 && ratio.den > 0 && ratio.num != ratio.den) {
        return PixelAspectRatio{ratio.num, ratio.den};
    }
    return PixelAspectRatio{};
}

ColorAttachments colorAttachments(const AVFrame* frame, AVRational streamSampleAspectRatio) {
    ColorAttachments tags;
    tags.primaries = colorPrimaries(frame->color_primaries, frame->height);
    tags.transfer = transferFunction(frame->color_trc);
    tags.matrix = ycbcrMatrix(frame->colorspace, frame->height);
    tags.pixelAspect = pixelAspectRatio(frame->sample_aspect_ratio, streamSampleAspectRatio);
    return tags;
}

void applyColorAttachments(PixelBuffer& buffer, const AVFrame* frame,
                           AVRational streamSampleAspectRatio) {
    buffer.setAttachments(colorAttachments(frame, streamSampleAspectRatio));
}

} // namespace orvanto
