// Frame capture: size rules (sample aspect ratio, rotation), colour conversion with the
// picture's own matrix and range, and valid PNG output.

#include "PlaybackCore/Engine/FrameCapture.h"

#include "MediaPlatform/PixelBufferPool.h"
#include "PlaybackCore/Foundation/FFmpegPtr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvanto {
namespace {

// Returns null when the pool cannot be created, so callers assert on the result before filling it.
// The pool pointer is local, and the buffer has to stay usable after it is gone.
PixelBufferRef makeBuffer(PixelFormat format, int width, int height, bool fullRange) {
    auto pool = PixelBufferPool::create({format, width, height, fullRange}, 1);
    return pool ? pool->createPixelBuffer() : nullptr;
}

// Fills an NV12 buffer with one colour.
void fillNV12(PixelBuffer& buffer, std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
    // Rows are addressed by bytesPerRow, which may exceed the visible width because of padding.
    for (int row = 0; row < buffer.planeHeight(0); ++row) {
        std::memset(buffer.planeData(0) + row * buffer.bytesPerRow(0), y, buffer.planeWidth(0));
    }
    // The second plane interleaves Cb and Cr. Its width counts pairs, so column x occupies bytes
    // 2x and 2x + 1.
    for (int row = 0; row < buffer.planeHeight(1); ++row) {
        std::uint8_t* line = buffer.planeData(1) + row * buffer.bytesPerRow(1);
        for (int x = 0; x < buffer.planeWidth(1); ++x) {
            line[2 * x] = cb;
            line[2 * x + 1] = cr;
        }
    }
}

// Reads the size straight from the header, without a decoder: 8 signature bytes, a 4-byte chunk
// length, the name IHDR at 12, the width at 16 and the height at 20. That makes 24 bytes the
// minimum. Anything else gives -1 by -1, which matches no expected size.
std::pair<int, int> pngSize(const std::vector<std::uint8_t>& png) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 24 || std::memcmp(png.data(), signature, 8) != 0 ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
        return {-1, -1};
    }
    // PNG stores integers with the high byte first: 1920 is 00 00 07 80, or 7 * 256 + 128.
    auto be32 = [&](std::size_t at) {
        return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    };
    return {be32(16), be32(20)};
}

// Decodes a PNG with FFmpeg's decoder into packed RGB.
FrameCapture::Image decodePNG(const std::vector<std::uint8_t>& png) {
    // Each early return hands back this image with no pixels, so a decoding failure shows up as a
    // mismatch in the caller's comparison.
    FrameCapture::Image image;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_open2(context.get(), codec, nullptr) < 0) {
        return image;
    }
    AVPacketPtr packet = makePacket();
    // av_new_packet also allocates the zeroed padding that FFmpeg decoders may read past the end
    // of the data.
    av_new_packet(packet.get(), static_cast<int>(png.size()));
    std::memcpy(packet->data, png.data(), png.size());
    AVFramePtr frame = makeFrame();
    // A PNG is a single picture in a single packet, so one send and one receive are enough. The
    // format check protects the copy below, which assumes three bytes per pixel.
    if (avcodec_send_packet(context.get(), packet.get()) < 0 ||
        avcodec_receive_frame(context.get(), frame.get()) < 0 ||
        frame->format != AV_PIX_FMT_RGB24) {
        return image;
    }
    image.width = frame->width;
    image.height = frame->height;
    // Rows are copied one at a time because linesize may include padding, while the image is
    // tightly packed.
    for (int y = 0; y < frame->height; ++y) {
        const std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
        image.rgb.insert(image.rgb.end(), row, row + frame->width * 3);
    }
    return image;
}

// Assumes packed rows and does no bounds check. In an image 3 wide, pixel (0, 2) starts at byte (2
// * 3 + 0) * 3 = 18.
const std::uint8_t* pixel(const FrameCapture::Image& image, int x, int y) {
    return &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
}

TEST(FrameCapture, AnamorphicPictureIsWidenedAndTurnedClockwise) {
    auto buffer = makeBuffer(PixelFormat::nv12, 1440, 1080, false);
    ASSERT_TRUE(buffer);
    fillNV12(*buffer, 126, 128, 128);
    FrameCapture capture;
    // The aspect ratio widens the picture before the turn: 1440 * 4 / 3 = 1920 by 1080. Quarter
    // turns then swap the two sides.
    struct Case {
        int rotation;
        std::pair<int, int> size;
    } cases[] = {{0, {1920, 1080}}, {90, {1080, 1920}}, {180, {1920, 1080}}, {270, {1080, 1920}}};
    for (const auto& c : cases) {
        auto png = capture.png(*buffer, 4.0 / 3.0, c.rotation);
        ASSERT_TRUE(png) << c.rotation;
        EXPECT_EQ(pngSize(*png), c.size) << c.rotation;
    }
}

TEST(FrameCapture, EncodedPNGDecodesToTheRenderedPixels) {
    auto buffer = makeBuffer(PixelFormat::nv12, 64, 48, false);
    ASSERT_TRUE(buffer);
    // An off-neutral colour gives the three channels different values, so swapped channels could
    // not pass unnoticed.
    fillNV12(*buffer, 180, 90, 160);
    FrameCapture capture;
    auto rendered = capture.render(*buffer, 1, 0);
    auto png = capture.png(*buffer, 1, 0);
    ASSERT_TRUE(rendered && png);
    const auto decoded = decodePNG(*png);
    EXPECT_EQ(decoded.width, 64);
    EXPECT_EQ(decoded.height, 48);
    // PNG is lossless, so the pixels must match exactly, without a tolerance.
    EXPECT_EQ(decoded.rgb, rendered->rgb);
}

TEST(FrameCapture, ConvertsWithThePicturesOwnMatrix) {
    // Limited-range BT.709 red: Y 63, Cb 102, Cr 240.
    auto buffer = makeBuffer(PixelFormat::nv12, 64, 64, false);
    ASSERT_TRUE(buffer);
    fillNV12(*buffer, 63, 102, 240);
    FrameCapture capture;

    ColorAttachments tags;
    tags.matrix = YCbCrMatrix::bt709;
    buffer->setAttachments(tags);
    auto as709 = capture.render(*buffer, 1, 0);
    ASSERT_TRUE(as709);
    const std::uint8_t* red = pixel(*as709, 32, 32);
    // The margins absorb rounding: with BT.709 the red channel comes to about 1.164 * 47 + 1.793 *
    // 112 = 255, and the other two to about 0.
    EXPECT_GE(red[0], 250);
    EXPECT_LE(red[1], 6);
    EXPECT_LE(red[2], 6);

    // The same samples read with the BT.601 matrix are a visibly different red.
    tags.matrix = YCbCrMatrix::bt601;
    buffer->setAttachments(tags);
    auto as601 = capture.render(*buffer, 1, 0);
    ASSERT_TRUE(as601);
    // BT.601 weighs Cr less: 1.164 * 47 + 1.596 * 112 is about 233, clearly below the 250 required
    // above.
    EXPECT_LT(pixel(*as601, 32, 32)[0], 240);
}

TEST(FrameCapture, KeepsThePicturesRange) {
    // Y 16 is black in limited range but dark grey in full range.
    for (bool fullRange : {false, true}) {
        auto buffer = makeBuffer(PixelFormat::nv12, 32, 32, fullRange);
        ASSERT_TRUE(buffer);
        fillNV12(*buffer, 16, 128, 128);
        FrameCapture capture;
        auto image = capture.render(*buffer, 1, 0);
        ASSERT_TRUE(image);
        // Chroma is neutral at 128, so the three channels are equal and checking green alone is
        // enough.
        const int value = pixel(*image, 16, 16)[1];
        if (fullRange) {
            EXPECT_NEAR(value, 16, 2);
        } else {
            EXPECT_LE(value, 2);
        }
    }
}

TEST(FrameCapture, TurnsClockwise) {
    // 3×2 picture with a marked top-left pixel.
    FrameCapture::Image image;
    image.width = 3;
    image.height = 2;
    image.rgb.assign(3 * 2 * 3, 0);
    image.rgb[0] = 255;
    // For a picture w by h, a turn of 90 sends (x, y) to (h - 1 - y, x), so the mark at (0, 0)
    // lands on (1, 0). An angle that is not a quarter turn, such as 45, leaves the picture as it
    // is.
    struct Case {
        int rotation;
        int width, height, markX, markY;
    } cases[] = {
        {90, 2, 3, 1, 0},  // top-left goes to the top-right
        {180, 3, 2, 2, 1}, // to the bottom-right
        {270, 2, 3, 0, 2}, // to the bottom-left
        {0, 3, 2, 0, 0},   {45, 3, 2, 0, 0},
    };
    for (const auto& c : cases) {
        auto turned = FrameCapture::rotated(image, c.rotation);
        // The size is asserted first because pixel() computes its index from the width, and a
        // wrong size could send it outside the data.
        ASSERT_EQ(turned.width, c.width) << c.rotation;
        ASSERT_EQ(turned.height, c.height) << c.rotation;
        EXPECT_EQ(pixel(turned, c.markX, c.markY)[0], 255) << c.rotation;
    }
}

TEST(FrameCapture, TenBitAndRGBPicturesConvert) {
    for (PixelFormat format : {PixelFormat::p010, PixelFormat::bgra}) {
        auto buffer = makeBuffer(format, 40, 30, false);
        ASSERT_TRUE(buffer);
        // Filling by plane count covers both layouts, separate luma and chroma planes as well as
        // one packed plane. Padding bytes are filled too, which does no harm.
        for (int plane = 0; plane < buffer->planeCount(); ++plane) {
            std::memset(buffer->planeData(plane), 0x80,
                        buffer->bytesPerRow(plane) * buffer->planeHeight(plane));
        }
        FrameCapture capture;
        auto png = capture.png(*buffer, 1, 0);
        ASSERT_TRUE(png);
        EXPECT_EQ(pngSize(*png), std::make_pair(40, 30));
    }
}

} // namespace
} // namespace orvanto
