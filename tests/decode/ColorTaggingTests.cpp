// Colour tags where the stream says nothing (height fallback) and pixel aspect ratios.
// Tagged values are covered on real files by the decoder tests.

#include "PlaybackCore/Decode/ColorTagging.h"

#include <gtest/gtest.h>

namespace orvanto {
namespace {

// Covers tags that are missing as well as tags given no meaning of their own. Film primaries and
// an RGB matrix are real tags, yet they must give the same answer as an unspecified one, so the
// height decides for them too.
TEST(ColorTagging, UntaggedPicturesFallBackByHeight) {
    struct Case {
        int height;
        ColorPrimaries primaries;
        YCbCrMatrix matrix;
    };
    // The 719 and 720 rows pin the threshold: one line fewer than 720 gives smpteC and bt601, 720
    // itself gives bt709 for both.
    const Case cases[] = {
        {480, ColorPrimaries::smpteC, YCbCrMatrix::bt601},
        {576, ColorPrimaries::smpteC, YCbCrMatrix::bt601},
        {719, ColorPrimaries::smpteC, YCbCrMatrix::bt601},
        {720, ColorPrimaries::bt709, YCbCrMatrix::bt709},
        {1080, ColorPrimaries::bt709, YCbCrMatrix::bt709},
        {2160, ColorPrimaries::bt709, YCbCrMatrix::bt709},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorPrimaries(AVCOL_PRI_UNSPECIFIED, c.height), c.primaries) << c.height;
        EXPECT_EQ(colorPrimaries(AVCOL_PRI_FILM, c.height), c.primaries) << c.height;
        EXPECT_EQ(ycbcrMatrix(AVCOL_SPC_UNSPECIFIED, c.height), c.matrix) << c.height;
        EXPECT_EQ(ycbcrMatrix(AVCOL_SPC_RGB, c.height), c.matrix) << c.height;
    }
    // The transfer function takes no height, so its fallback is checked once, outside the loop.
    EXPECT_EQ(transferFunction(AVCOL_TRC_UNSPECIFIED), TransferFunction::bt709);
    EXPECT_EQ(transferFunction(AVCOL_TRC_GAMMA22), TransferFunction::bt709);
}

// Heights are picked so that the fallback would give another answer. At 480 it would be smpteC, so
// bt709 can come only from the tag; at 1080 the SMPTE 240M primaries must give smpteC although the
// height alone means bt709.
TEST(ColorTagging, TaggedValuesWinOverTheHeight) {
    EXPECT_EQ(colorPrimaries(AVCOL_PRI_BT709, 480), ColorPrimaries::bt709);
    EXPECT_EQ(colorPrimaries(AVCOL_PRI_BT470BG, 1080), ColorPrimaries::ebu3213);
    EXPECT_EQ(colorPrimaries(AVCOL_PRI_SMPTE240M, 1080), ColorPrimaries::smpteC);
    EXPECT_EQ(colorPrimaries(AVCOL_PRI_SMPTE432, 480), ColorPrimaries::p3D65);
    EXPECT_EQ(ycbcrMatrix(AVCOL_SPC_SMPTE170M, 1080), YCbCrMatrix::bt601);
    EXPECT_EQ(ycbcrMatrix(AVCOL_SPC_BT2020_CL, 480), YCbCrMatrix::bt2020);
    EXPECT_EQ(ycbcrMatrix(AVCOL_SPC_SMPTE240M, 480), YCbCrMatrix::smpte240m);
    EXPECT_EQ(transferFunction(AVCOL_TRC_LINEAR), TransferFunction::linear);
    EXPECT_EQ(transferFunction(AVCOL_TRC_IEC61966_2_1), TransferFunction::sRGB);
}

TEST(ColorTagging, PixelAspectComesFromTheFrameThenTheStream) {
    struct Case {
        AVRational frame, stream;
        PixelAspectRatio expected;
    };
    // Frame and stream ratios are tried in that order, and a ratio with a zero or negative term is
    // passed over. A 1:1 frame counts as an answer, so it hides the stream's 4:3.
    const Case cases[] = {
        {{0, 1}, {4, 3}, {4, 3}},     // frame says nothing: the stream's
        {{16, 15}, {4, 3}, {16, 15}}, // the frame's own wins
        {{1, 1}, {4, 3}, {1, 1}},     // square frame: no tag
        {{0, 1}, {0, 1}, {1, 1}},     // neither: square
        {{-4, 3}, {8, 9}, {8, 9}},    // negative term: unusable
        {{5, 0}, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixelAspectRatio(c.frame, c.stream), c.expected)
            << c.frame.num << ":" << c.frame.den << " / " << c.stream.num << ":" << c.stream.den;
    }
}

} // namespace
} // namespace orvanto
