// Planar 4:2:0 pictures handed on with the decoder's own planes: the decoder's frames live
// exactly as long as the pictures, the frame capture (and every CPU reader) turns them into
// the same RGB as the ffmpeg tool, and HDR pictures carry the stream's light levels.

#include "DecodeTestSupport.h"
#include "PlaybackCore/Decode/DecoderFramePool.h"
#include "PlaybackCore/Engine/FrameCapture.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace orvanto::test {
namespace {

const std::string kX264 = "-c:v libx264 -preset ultrafast -g 10 ";

std::filesystem::path clip(const std::string& name) {
    static const std::vector<std::pair<std::string, std::string>> recipes = {
        {"shared-8bit.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 20 " + kX264 +
                                "-bf 2 -pix_fmt yuv420p -colorspace bt709 -color_primaries "
                                "bt709 -color_trc bt709"},
        // 10-bit BT.709 (the capture path without HDR tone questions).
        {"shared-10bit.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 3 "
                             "-c:v libx265 -preset ultrafast -x265-params log-level=none "
                             "-pix_fmt yuv420p10le -colorspace bt709 -color_primaries bt709 "
                             "-color_trc bt709"},
    };
    for (const auto& [file, arguments] : recipes) {
        if (file == name) {
            return makeMedia(file, arguments);
        }
    }
    ADD_FAILURE() << "no clip named " << name;
    return {};
}

// The decoder's frames stay alive while any picture holds them — even after the decoder and
// its pool are gone — and are freed when the last picture goes.
TEST(SharedPictures, HoldTheDecodersFramesUntilTheLastPictureGoes) {
    const std::filesystem::path file = clip("shared-8bit.mp4");
    const std::size_t before = DecoderFramePool::planeMemoryInUse();
    std::vector<DecodedVideoFrame> pictures;
    {
        VideoFixture fixture(file);
        pictures = fixture.run().outputs;
    }
    ASSERT_EQ(pictures.size(), 20u);
    for (const DecodedVideoFrame& picture : pictures) {
        EXPECT_TRUE(picture.pixelBuffer->isBorrowed());
        EXPECT_EQ(picture.pixelBuffer->format(), PixelFormat::yuv420p);
    }
    // Twenty distinct pictures, each on its own planes, all still readable.
    EXPECT_GE(DecoderFramePool::planeMemoryInUse() - before, 20u * 320 * 240 * 3 / 2);
    const std::vector<std::uint8_t> reference = ffmpegOutput(file, "-pix_fmt yuv420p", "rawvideo");
    const std::size_t frameBytes = reference.size() / pictures.size();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::vector<std::uint8_t> expected(reference.begin() + i * frameBytes,
                                                 reference.begin() + (i + 1) * frameBytes);
        EXPECT_EQ(largestSampleDifference(PixelFormat::yuv420p,
                                          packedPlanes(*pictures[i].pixelBuffer), expected),
                  0u)
            << "picture " << i;
    }
    pictures.resize(5);
    EXPECT_GT(DecoderFramePool::planeMemoryInUse(), before);
    pictures.clear();
    EXPECT_EQ(DecoderFramePool::planeMemoryInUse(), before);
}

// Pictures decoded while earlier ones are still held (as the renderer's queue holds them)
// keep their own content: the decoder never writes into planes a picture still shows.
TEST(SharedPictures, HeldPicturesAreNotOverwrittenByLaterDecoding) {
    const std::filesystem::path file = clip("shared-8bit.mp4");
    VideoFixture fixture(file);
    auto run = fixture.run();
    ASSERT_EQ(run.outputs.size(), 20u);
    // A second pass over the same file with a fresh decoder, dropping each picture at once,
    // recycles planes freely; the pictures of the first pass must be unaffected.
    {
        VideoFixture again(file);
        again.run({}, SIZE_MAX);
    }
    const std::vector<std::uint8_t> reference = ffmpegOutput(file, "-pix_fmt yuv420p", "rawvideo");
    const std::size_t frameBytes = reference.size() / run.outputs.size();
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        const std::vector<std::uint8_t> expected(reference.begin() + i * frameBytes,
                                                 reference.begin() + (i + 1) * frameBytes);
        EXPECT_EQ(largestSampleDifference(PixelFormat::yuv420p,
                                          packedPlanes(*run.outputs[i].pixelBuffer), expected),
                  0u)
            << "picture " << i;
    }
}

// The frame capture (the CPU path every reader of pixels takes) turns shared 8- and 10-bit
// planar pictures into the RGB the ffmpeg tool makes with the same matrix and range, and
// encodes that as a PNG that decodes to the same pixels.
TEST(SharedPictures, CaptureToTheSameRGBAsTheFFmpegTool) {
    struct Case {
        const char* file;
        PixelFormat format;
    };
    const Case cases[] = {{"shared-8bit.mp4", PixelFormat::yuv420p},
                          {"shared-10bit.mkv", PixelFormat::yuv420p10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path file = clip(c.file);
        VideoFixture fixture(file);
        auto run = fixture.run({}, 1);
        ASSERT_EQ(run.outputs.size(), 1u);
        const PixelBuffer& picture = *run.outputs[0].pixelBuffer;
        EXPECT_TRUE(picture.isBorrowed());
        EXPECT_EQ(picture.format(), c.format);
        EXPECT_EQ(picture.attachments().matrix, YCbCrMatrix::bt709);

        FrameCapture capture;
        const std::optional<FrameCapture::Image> image = capture.render(picture, 1.0, 0);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, 320);
        ASSERT_EQ(image->height, 240);
        const std::vector<std::uint8_t> reference =
            ffmpegOutput(file,
                         "-frames:v 1 -vf scale=in_color_matrix=bt709:in_range=tv:"
                         "flags=bicubic+accurate_rnd+full_chroma_int -pix_fmt rgb24",
                         "rawvideo");
        ASSERT_EQ(reference.size(), image->rgb.size());
        std::size_t largest = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            largest = std::max<std::size_t>(
                largest, static_cast<std::size_t>(std::abs(reference[i] - image->rgb[i])));
        }
        EXPECT_LE(largest, 2u);

        const auto png = capture.png(picture, 1.0, 0);
        ASSERT_TRUE(png);
        const std::filesystem::path written = mediaFolder() / (std::string(c.file) + ".png");
        {
            std::ofstream out(written, std::ios::binary);
            out.write(reinterpret_cast<const char*>(png->data()),
                      static_cast<std::streamsize>(png->size()));
        }
        EXPECT_EQ(ffmpegOutput(written, "-pix_fmt rgb24", "rawvideo"), image->rgb);
    }
}

// HDR10: every picture carries the stream's mastering display and content light levels
// (the display tone-maps with them), also pictures decoded after a flush.
TEST(SharedPictures, HdrPicturesCarryMasteringDisplayAndLightLevels) {
    const std::filesystem::path file = fixture("hdr10-hevc10.mkv");
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "no HDR10 fixture (made only with libx265)";
    }
    VideoFixture fixture(file);
    auto run = fixture.run({}, 3);
    ASSERT_EQ(run.outputs.size(), 3u);
    fixture.decoder().flush();
    fixture.demuxer().seek(1.0);
    auto after = fixture.run({}, 2);
    ASSERT_EQ(after.outputs.size(), 2u);
    run.outputs.insert(run.outputs.end(), after.outputs.begin(), after.outputs.end());
    for (const DecodedVideoFrame& picture : run.outputs) {
        const ColorAttachments& tags = picture.pixelBuffer->attachments();
        EXPECT_EQ(picture.pixelBuffer->format(), PixelFormat::yuv420p10);
        EXPECT_EQ(tags.transfer, TransferFunction::pq);
        EXPECT_EQ(tags.primaries, ColorPrimaries::bt2020);
        ASSERT_TRUE(tags.masteringDisplay);
        // master-display G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)
        // L(10000000,1): chromaticities in 0.00002, luminances in 0.0001 cd/m².
        const MasteringDisplay& display = *tags.masteringDisplay;
        EXPECT_NEAR(display.redX, 0.68, 1e-6);
        EXPECT_NEAR(display.redY, 0.32, 1e-6);
        EXPECT_NEAR(display.greenX, 0.265, 1e-6);
        EXPECT_NEAR(display.greenY, 0.69, 1e-6);
        EXPECT_NEAR(display.blueX, 0.15, 1e-6);
        EXPECT_NEAR(display.blueY, 0.06, 1e-6);
        EXPECT_NEAR(display.whiteX, 0.3127, 1e-6);
        EXPECT_NEAR(display.whiteY, 0.329, 1e-6);
        EXPECT_NEAR(display.maxLuminance, 1000.0, 1e-6);
        EXPECT_NEAR(display.minLuminance, 0.0001, 1e-9);
        ASSERT_TRUE(tags.contentLightLevel);
        EXPECT_EQ(tags.contentLightLevel->maxCLL, 1000.0);
        EXPECT_EQ(tags.contentLightLevel->maxFALL, 400.0);
    }
}

// SDR pictures state no light levels.
TEST(SharedPictures, SdrPicturesCarryNoLightLevels) {
    VideoFixture fixture(clip("shared-10bit.mkv"));
    auto run = fixture.run({}, 1);
    ASSERT_EQ(run.outputs.size(), 1u);
    EXPECT_FALSE(run.outputs[0].pixelBuffer->attachments().masteringDisplay);
    EXPECT_FALSE(run.outputs[0].pixelBuffer->attachments().contentLightLevel);
}

} // namespace
} // namespace orvanto::test
