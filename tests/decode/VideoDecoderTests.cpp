// The video decoder on generated files: output layout, range, colour tags, times, pixels
// against the ffmpeg tool's own conversion, size changes and damaged packets.

#include "DecodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace orvanto::test {
namespace {

const std::string kSource = "-f lavfi -i testsrc2=size=320x240:rate=25 ";
const std::string kX264 = "-c:v libx264 -preset ultrafast -g 5 ";
const std::string kX265 = "-c:v libx265 -preset ultrafast -x265-params log-level=none:";

struct MediaRecipe {
    const char* name;
    std::string arguments;
};

// Every file these tests decode, made on first use.
std::filesystem::path media(const std::string& name) {
    static const std::vector<MediaRecipe> recipes = {
        {"bt709.mp4",
         kSource + "-frames:v 5 -vf scale=out_color_matrix=bt709 " + kX264 +
             "-pix_fmt yuv420p -color_primaries bt709 -color_trc bt709 -colorspace bt709"},
        {"sd-untagged.mkv", "-f lavfi -i testsrc2=size=720x576:rate=25 -frames:v 3 "
                            "-vf setsar=16/15 " +
                                kX264 + "-pix_fmt yuv420p"},
        {"hd-untagged.mp4",
         "-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 2 " + kX264 + "-pix_fmt yuv420p"},
        {"full-range.mp4", kSource + "-frames:v 3 " + kX264 + "-pix_fmt yuv420p -color_range pc"},
        {"hevc-pq.mkv", kSource + "-frames:v 3 " + kX265 +
                            "colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc "
                            "-pix_fmt yuv420p10le"},
        {"hevc-hlg.mkv", kSource + "-frames:v 3 " + kX265 +
                             "colorprim=bt2020:transfer=arib-std-b67:colormatrix=bt2020nc "
                             "-pix_fmt yuv420p10le"},
        {"vp9.webm", kSource + "-frames:v 3 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 "
                               "-pix_fmt yuv420p"},
        {"mjpeg.avi", kSource + "-frames:v 6 -c:v mjpeg -pix_fmt yuvj420p"},
        {"rgb.mkv", kSource + "-frames:v 3 -c:v png -pix_fmt rgb24"},
        {"nv12.nut", "-f lavfi -i testsrc2=size=322x242:rate=25 -frames:v 3 -c:v rawvideo "
                     "-pix_fmt nv12"},
        {"no-timestamps.h264", kSource + "-frames:v 6 " + kX264 + "-pix_fmt yuv420p -f h264"},
        {"start-offset.ts", kSource + "-frames:v 6 " + kX264 + "-pix_fmt yuv420p -f mpegts"},
        // Not a multiple of 16 wide or high: the decoder's picture memory is padded and its
        // rows widened to the alignment the codec asks for.
        {"odd-size.mp4",
         "-f lavfi -i testsrc2=size=322x242:rate=25 -frames:v 3 " + kX264 + "-pix_fmt yuv420p"},
        // B-frames (pictures come out of order) and more frames than decoder threads.
        {"bframes.mp4", kSource + "-frames:v 30 -c:v libx264 -preset veryfast -bf 3 -g 30 "
                                  "-pix_fmt yuv420p"},
        {"bframes-hevc.mkv",
         kSource + "-frames:v 30 " + kX265 + "bframes=3 -g 30 " + "-pix_fmt yuv420p10le"},
        // Several groups of pictures with B-frames: closed ones (H.264, each key frame an IDR)
        // and open ones (HEVC, whose key frames after the first are CRA pictures with leading
        // pictures that refer to the group before).
        {"gops.mp4", kSource + "-frames:v 30 -c:v libx264 -preset veryfast -bf 3 -g 8 "
                               "-sc_threshold 0 -pix_fmt yuv420p"},
        {"gops-open-hevc.mkv", kSource + "-frames:v 30 " + kX265 +
                                   "bframes=3:keyint=8:min-keyint=8:open-gop=1:scenecut=0 "
                                   "-pix_fmt yuv420p"},
        {"small.h264", "-f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 4 " + kX264 +
                           "-pix_fmt yuv420p -f h264"},
    };
    for (const MediaRecipe& recipe : recipes) {
        if (name == recipe.name) {
            return makeMedia(recipe.name, recipe.arguments);
        }
    }
    ADD_FAILURE() << "no media named " << name;
    return {};
}

// ---------------------------------------------------------------------------------------
// Layout, range and pixels against the ffmpeg tool

struct PixelCase {
    const char* file;
    PixelFormat format;
    ColorRange range;
    // ffmpeg arguments that convert the same frames into the same layout.
    const char* reference;
    std::size_t tolerance;
};

class DecodedPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(DecodedPixels, MatchTheFFmpegToolsConversion) {
    const PixelCase& c = GetParam();
    VideoFixture fixture(media(c.file));
    auto run = fixture.run({}, 3);
    ASSERT_EQ(run.outputs.size(), 3u);
    EXPECT_TRUE(run.receiveErrors.empty());

    const std::vector<std::uint8_t> reference =
        ffmpegOutput(media(c.file), std::string("-frames:v 3 ") + c.reference, "rawvideo");
    ASSERT_FALSE(reference.empty());
    const std::size_t frameBytes = reference.size() / 3;
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        const PixelBuffer& buffer = *run.outputs[i].pixelBuffer;
        EXPECT_EQ(buffer.format(), c.format);
        EXPECT_EQ(buffer.range(), c.range);
        const std::vector<std::uint8_t> expected(reference.begin() + i * frameBytes,
                                                 reference.begin() + (i + 1) * frameBytes);
        EXPECT_LE(largestSampleDifference(c.format, packedPlanes(buffer), expected), c.tolerance)
            << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodedPixels,
    testing::Values(
        // Planar 4:2:0 is handed on as the decoder made it.
        PixelCase{"bt709.mp4", PixelFormat::yuv420p, ColorRange::video, "-pix_fmt yuv420p", 0},
        PixelCase{"odd-size.mp4", PixelFormat::yuv420p, ColorRange::video, "-pix_fmt yuv420p", 0},
        PixelCase{"vp9.webm", PixelFormat::yuv420p, ColorRange::video, "-pix_fmt yuv420p", 0},
        PixelCase{"hevc-pq.mkv", PixelFormat::yuv420p10, ColorRange::video, "-pix_fmt yuv420p10le",
                  0},
        PixelCase{"rgb.mkv", PixelFormat::bgra, ColorRange::full, "-pix_fmt bgra", 0},
        // Full-range sources stay full range.
        PixelCase{"full-range.mp4", PixelFormat::yuv420p, ColorRange::full,
                  "-vf scale=in_range=full:out_range=full -pix_fmt yuv420p", 0},
        PixelCase{"mjpeg.avi", PixelFormat::yuv420p, ColorRange::full, "-pix_fmt yuvj420p", 0},
        // A source already in a display layout is copied (322 pixels wide: the rows of
        // source and buffer have different strides).
        PixelCase{"nv12.nut", PixelFormat::nv12, ColorRange::video, "-pix_fmt nv12", 0}),
    [](const testing::TestParamInfo<PixelCase>& info) {
        std::string name = info.param.file;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// Software pictures are decoded into the decoder's own recycled memory (never zero-filled),
// on every decoder thread; a size change mid-stream starts new pools and every picture still
// matches the ffmpeg tool's.
TEST(DecodedPixelsMemory, ComeFromTheDecodersOwnPoolAcrossASizeChange) {
    const std::filesystem::path large = media("no-timestamps.h264");
    const std::filesystem::path small = media("small.h264");
    const std::filesystem::path joined = mediaFolder() / "pool-size-change.h264";
    {
        std::ofstream out(joined, std::ios::binary);
        for (const auto& part : {large, small}) {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
    }
    VideoFixture fixture(joined);
    EXPECT_EQ(fixture.decoder().framePool().allocations(), 0u);
    auto run = fixture.run();
    ASSERT_EQ(run.outputs.size(), 10u);
    // Three planes per yuv420p picture.
    EXPECT_GE(fixture.decoder().framePool().allocations(), 3u * run.outputs.size());

    std::vector<std::uint8_t> reference = ffmpegOutput(large, "-pix_fmt yuv420p", "rawvideo");
    const std::vector<std::uint8_t> smallReference =
        ffmpegOutput(small, "-pix_fmt yuv420p", "rawvideo");
    ASSERT_EQ(reference.size(), 6u * 320 * 240 * 3 / 2);
    ASSERT_EQ(smallReference.size(), 4u * 160 * 120 * 3 / 2);
    reference.insert(reference.end(), smallReference.begin(), smallReference.end());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        const std::vector<std::uint8_t> picture = packedPlanes(*run.outputs[i].pixelBuffer);
        ASSERT_LE(offset + picture.size(), reference.size());
        const std::vector<std::uint8_t> expected(reference.begin() + offset,
                                                 reference.begin() + offset + picture.size());
        EXPECT_EQ(largestSampleDifference(PixelFormat::yuv420p, picture, expected), 0u)
            << "frame " << i;
        offset += picture.size();
    }
}

// ---------------------------------------------------------------------------------------
// Colour tags

struct TagCase {
    const char* file;
    ColorAttachments expected;
};

class DecodedColourTags : public testing::TestWithParam<TagCase> {};

TEST_P(DecodedColourTags, FollowTheStreamOrTheHeightFallback) {
    VideoFixture fixture(media(GetParam().file));
    auto run = fixture.run({}, 1);
    ASSERT_EQ(run.outputs.size(), 1u);
    const ColorAttachments& tags = run.outputs[0].pixelBuffer->attachments();
    const ColorAttachments& expected = GetParam().expected;
    EXPECT_EQ(tags.primaries, expected.primaries);
    EXPECT_EQ(tags.transfer, expected.transfer);
    EXPECT_EQ(tags.matrix, expected.matrix);
    EXPECT_EQ(tags.pixelAspect, expected.pixelAspect);
    // No light levels where the stream states none.
    EXPECT_EQ(tags.masteringDisplay, expected.masteringDisplay);
    EXPECT_EQ(tags.contentLightLevel, expected.contentLightLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodedColourTags,
    testing::Values(
        TagCase{"bt709.mp4",
                {ColorPrimaries::bt709, TransferFunction::bt709, YCbCrMatrix::bt709, {}, {}, {}}},
        // Untagged standard definition: BT.601; anamorphic pixels are tagged.
        TagCase{"sd-untagged.mkv",
                {ColorPrimaries::smpteC,
                 TransferFunction::bt709,
                 YCbCrMatrix::bt601,
                 {16, 15},
                 {},
                 {}}},
        TagCase{"hd-untagged.mp4",
                {ColorPrimaries::bt709, TransferFunction::bt709, YCbCrMatrix::bt709, {}, {}, {}}},
        TagCase{"hevc-pq.mkv",
                {ColorPrimaries::bt2020, TransferFunction::pq, YCbCrMatrix::bt2020, {}, {}, {}}},
        TagCase{"hevc-hlg.mkv",
                {ColorPrimaries::bt2020, TransferFunction::hlg, YCbCrMatrix::bt2020, {}, {}, {}}}),
    [](const testing::TestParamInfo<TagCase>& info) {
        std::string name = info.param.file;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// ---------------------------------------------------------------------------------------
// Times

void expectEvenlySpaced(const std::vector<DecodedVideoFrame>& frames, double first, double step) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].time, first + step * static_cast<double>(i), 1e-6) << "frame " << i;
        EXPECT_NEAR(frames[i].duration, step, 1e-6) << "frame " << i;
    }
}

TEST(VideoDecoderTimes, FollowTheStreamTimestamps) {
    VideoFixture fixture(media("bt709.mp4"));
    EXPECT_NEAR(fixture.decoder().nominalFrameDuration(), 0.04, 1e-9);
    auto run = fixture.run();
    EXPECT_TRUE(run.reachedEnd);
    ASSERT_EQ(run.outputs.size(), 5u);
    expectEvenlySpaced(run.outputs, 0.0, 0.04);
}

TEST(VideoDecoderTimes, SubtractTheContainerStartTime) {
    VideoFixture fixture(media("start-offset.ts"));
    EXPECT_GT(fixture.decoder().startOffset(), 1.0); // MPEG-TS starts at 1.4 s
    auto run = fixture.run();
    ASSERT_EQ(run.outputs.size(), 6u);
    expectEvenlySpaced(run.outputs, 0.0, 0.04);
}

TEST(VideoDecoderTimes, ArePredictedWhenTheFileHasNoTimestamps) {
    VideoFixture fixture(media("no-timestamps.h264"));
    auto run = fixture.run();
    ASSERT_EQ(run.outputs.size(), 6u);
    expectEvenlySpaced(run.outputs, 0.0, 0.04);
    ASSERT_TRUE(fixture.decoder().nextTime());
    EXPECT_NEAR(*fixture.decoder().nextTime(), 0.24, 1e-6);
}

TEST(VideoDecoderTimes, ArePredictedWhenPacketsLoseTheirTimestamps) {
    VideoFixture fixture(media("bt709.mp4"));
    PacketTampering tampering;
    tampering.stripTimestamps = true;
    auto run = fixture.run(tampering);
    ASSERT_EQ(run.outputs.size(), 5u);
    expectEvenlySpaced(run.outputs, 0.0, 0.04);
}

// After a seek the prediction starts afresh: a frame without a timestamp must not carry on
// the timeline of the frames decoded before the seek.
TEST(VideoDecoderTimes, PredictionRestartsAfterFlush) {
    VideoFixture fixture(media("bt709.mp4"));
    PacketTampering tampering;
    tampering.stripTimestamps = true;
    ASSERT_EQ(fixture.run(tampering, 3).outputs.size(), 3u);
    fixture.demuxer().seek(0);
    fixture.decoder().flush();
    EXPECT_FALSE(fixture.decoder().nextTime());
    EXPECT_FALSE(fixture.decoder().sentEndOfStream());
    auto run = fixture.run(tampering);
    EXPECT_TRUE(run.reachedEnd);
    ASSERT_EQ(run.outputs.size(), 5u);
    expectEvenlySpaced(run.outputs, 0.0, 0.04);
}

TEST(VideoDecoderTimes, NominalFrameDurationFallsBackFromAverageToBaseRateToThirtyFps) {
    struct Case {
        AVRational average, base;
        double expected;
    };
    const Case cases[] = {
        {{25, 1}, {50, 1}, 0.04},    {{30000, 1001}, {0, 1}, 1001.0 / 30000},
        {{0, 0}, {24, 1}, 1.0 / 24}, {{25, 0}, {0, 1}, 1.0 / 30},
        {{0, 1}, {-5, 1}, 1.0 / 30},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(VideoDecoder::nominalFrameDuration(c.average, c.base), c.expected, 1e-12)
            << c.average.num << "/" << c.average.den << ", " << c.base.num << "/" << c.base.den;
    }
}

// Frame threads follow the work: about one per two 1080p30 of pixels, at least two where
// there are two cores, never more than the cores (or 6).
TEST(VideoDecoderThreads, FollowThePictureRateWithinTheCores) {
    struct Case {
        int width, height;
        double fps;
        int cores, expected;
    };
    const Case cases[] = {
        {1920, 1080, 30, 8, 2},  {1920, 1080, 60, 8, 2}, {3840, 2160, 30, 8, 2},
        {1280, 720, 30, 8, 2},   {320, 240, 25, 8, 2},   {1920, 1080, 30, 2, 2},
        {3840, 2160, 30, 2, 2},  {3840, 2160, 60, 8, 4}, {2560, 1440, 60, 8, 2},
        {3840, 2160, 120, 8, 6}, {5120, 2880, 30, 8, 4}, {320, 240, 25, 1, 1},
        {0, 0, 30, 8, 6},        {1920, 1080, 0, 6, 6},  {1920, 1080, 24, 8, 2},
        {7680, 4320, 60, 16, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VideoDecoder::threadsForWork(c.width, c.height, c.fps, c.cores), c.expected)
            << c.width << "x" << c.height << "@" << c.fps << " on " << c.cores;
    }
}

// The steady decoder's threads: one per 1080p60 of pixels, at least one, never more than the
// main decoder's (as many: no hand-over).
TEST(VideoDecoderThreads, SteadyDecoderTakesOnePer1080p60WithinTheMainDecoders) {
    struct Case {
        int width, height;
        double fps;
        int mainThreads, expected;
    };
    const Case cases[] = {
        {1920, 1080, 30, 2, 1}, {1920, 1080, 60, 2, 1}, {320, 240, 25, 2, 1},
        {2560, 1440, 60, 2, 2}, {3840, 2160, 30, 2, 2}, {3840, 2160, 60, 4, 4},
        {7680, 4320, 60, 6, 6}, {3840, 2160, 60, 1, 1}, {0, 0, 30, 6, 6},
        {1920, 1080, 0, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VideoDecoder::steadyThreadsForWork(c.width, c.height, c.fps, c.mainThreads),
                  c.expected)
            << c.width << "x" << c.height << "@" << c.fps << " after " << c.mainThreads;
    }
}

// ---------------------------------------------------------------------------------------
// Start-up picture of a frame-threaded decoder

bool isFrameThreaded(VideoDecoder& decoder) {
    const AVCodecContext* context = decoder.codec().context();
    return context->thread_count > 1 && (context->active_thread_type & FF_THREAD_FRAME);
}

// Every picture exactly once, in order, with the ffmpeg tool's pixels.
void expectWholeStream(const std::vector<DecodedVideoFrame>& frames,
                       const std::filesystem::path& file) {
    ASSERT_EQ(frames.size(), 30u);
    expectEvenlySpaced(frames, 0.0, 0.04);
    const std::vector<std::uint8_t> reference = ffmpegOutput(file, "-pix_fmt yuv420p", "rawvideo");
    const std::size_t frameBytes = 320 * 240 * 3 / 2;
    ASSERT_EQ(reference.size(), frames.size() * frameBytes);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::vector<std::uint8_t> expected(reference.begin() + i * frameBytes,
                                                 reference.begin() + (i + 1) * frameBytes);
        EXPECT_EQ(largestSampleDifference(PixelFormat::yuv420p,
                                          packedPlanes(*frames[i].pixelBuffer), expected),
                  0u)
            << "frame " << i;
    }
}

// The first picture comes after the first packet, not after one packet per decoder thread;
// the main decoder's copy of it is dropped, with timestamps or (predicted times) without.
// Catching up to a precise seek target: frames nothing refers to and that end before the
// target are left out, and every picture from the target on is the one a full decode gives,
// time and pixels. Without timestamps nothing can be judged, so nothing is left out.
TEST(VideoDecoderSkipping, LeavesOutUnreferencedFramesBeforeTheTargetOnly) {
    constexpr double kTarget = 0.8; // frame 20 of 30 at 25 fps
    for (const char* file : {"bframes.mp4", "bframes-hevc.mkv"}) {
        SCOPED_TRACE(file);
        VideoFixture full(media(file));
        const auto all = full.run();
        ASSERT_EQ(all.outputs.size(), 30u);

        VideoFixture skipping(media(file));
        skipping.decoder().skipUnreferencedBefore(kTarget);
        const auto some = skipping.run();
        EXPECT_TRUE(some.reachedEnd);
        EXPECT_TRUE(some.receiveErrors.empty());
        EXPECT_LT(some.outputs.size(), all.outputs.size()) << "no frame was left out";
        std::size_t next = 0;
        for (const DecodedVideoFrame& frame : all.outputs) {
            while (next < some.outputs.size() && some.outputs[next].time < frame.time - 1e-9) {
                ++next;
            }
            const bool kept =
                next < some.outputs.size() && std::abs(some.outputs[next].time - frame.time) < 1e-9;
            if (frame.time + frame.duration < kTarget) {
                continue; // may have been left out: its picture would be dropped
            }
            ASSERT_TRUE(kept) << "frame at " << frame.time << " missing";
            EXPECT_EQ(packedPlanes(*some.outputs[next].pixelBuffer),
                      packedPlanes(*frame.pixelBuffer))
                << "frame at " << frame.time;
        }

        VideoFixture untimed(media(file));
        untimed.decoder().skipUnreferencedBefore(kTarget);
        PacketTampering tampering;
        tampering.stripTimestamps = true;
        EXPECT_EQ(untimed.run(tampering).outputs.size(), all.outputs.size());
    }
}

TEST(VideoDecoderStartup, FirstPictureAfterOnePacketThenTheWholeStreamOnce) {
    for (const bool stripTimestamps : {false, true}) {
        SCOPED_TRACE(stripTimestamps ? "without timestamps" : "with timestamps");
        VideoFixture fixture(media("bframes.mp4"));
        // Asked before anything else, so the first packet meets a main decoder still opening.
        if (!fixture.decoder().hasStartupDecoder()) {
            GTEST_SKIP() << "one decoder thread on this machine: no start-up helper";
        }
        PacketTampering tampering;
        tampering.stripTimestamps = stripTimestamps;
        auto run = fixture.run(tampering);
        EXPECT_TRUE(run.reachedEnd);
        EXPECT_TRUE(run.receiveErrors.empty());
        EXPECT_EQ(run.packetsBeforeFirstOutput, 1);
        expectWholeStream(run.outputs, media("bframes.mp4"));
        EXPECT_FALSE(fixture.decoder().hasStartupDecoder());
        EXPECT_FALSE(fixture.decoder().isWarmingUp());
        EXPECT_TRUE(isFrameThreaded(fixture.decoder()));
        EXPECT_EQ(fixture.decoder().threadCount(),
                  fixture.decoder().codec().context()->thread_count);
    }
}

// The main decoder opens on a thread of its own: a decoder dropped before its first packet,
// or flushed and dropped, waits for that thread instead of freeing what it uses.
TEST(VideoDecoderStartup, DecoderDroppedWhileItsMainDecoderOpens) {
    for (int round = 0; round < 4; ++round) {
        VideoFixture fixture(media("bframes.mp4"));
        if (round % 2 == 1) {
            fixture.decoder().flush();
            EXPECT_EQ(fixture.decoder().receive().kind(),
                      DecodeStep<DecodedVideoFrame>::Kind::needsInput);
        }
    }
}

// Warming up lasts from the start-up picture to the main decoder's first answer; a seek in
// between drops the helper and its pending repeat, and a seek before any packet keeps it.
TEST(VideoDecoderStartup, WarmingUpEndsWithTheMainDecoderOrASeek) {
    VideoFixture fixture(media("bframes.mp4"));
    if (!isFrameThreaded(fixture.decoder())) {
        GTEST_SKIP() << "one decoder thread on this machine: no start-up helper";
    }
    fixture.demuxer().seek(0);
    fixture.decoder().flush();
    EXPECT_TRUE(fixture.decoder().hasStartupDecoder()); // not given a packet yet
    EXPECT_FALSE(fixture.decoder().isWarmingUp());

    auto first = fixture.run({}, 1);
    ASSERT_EQ(first.outputs.size(), 1u);
    EXPECT_EQ(first.packetsBeforeFirstOutput, 1);
    EXPECT_TRUE(fixture.decoder().isWarmingUp());

    fixture.demuxer().seek(0);
    fixture.decoder().flush();
    EXPECT_FALSE(fixture.decoder().isWarmingUp());
    EXPECT_FALSE(fixture.decoder().hasStartupDecoder());
    auto run = fixture.run();
    EXPECT_TRUE(run.reachedEnd);
    EXPECT_GT(run.packetsBeforeFirstOutput, 1); // the main decoder alone
    expectWholeStream(run.outputs, media("bframes.mp4"));
}

// ---------------------------------------------------------------------------------------
// Size changes and damage

TEST(VideoDecoderStream, SizeChangeMidStreamRebuildsTheConverterOnce) {
    const std::filesystem::path large = media("no-timestamps.h264");
    const std::filesystem::path small = media("small.h264");
    const std::filesystem::path joined = mediaFolder() / "size-change.h264";
    {
        std::ofstream out(joined, std::ios::binary);
        for (const auto& part : {large, small}) {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
    }
    VideoFixture fixture(joined);
    auto run = fixture.run();
    EXPECT_TRUE(run.reachedEnd);
    ASSERT_EQ(run.outputs.size(), 10u);
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        const PixelBuffer& buffer = *run.outputs[i].pixelBuffer;
        EXPECT_EQ(buffer.width(), i < 6 ? 320 : 160) << "frame " << i;
        EXPECT_EQ(buffer.height(), i < 6 ? 240 : 120) << "frame " << i;
    }
    ASSERT_NE(fixture.decoder().converter(), nullptr);
    EXPECT_EQ(fixture.decoder().converter()->rebuildCount(), 2);
}

TEST(VideoDecoderStream, DamagedPacketFailsOnceAndTheNextPacketDecodes) {
    VideoFixture fixture(media("mjpeg.avi"));
    PacketTampering tampering;
    tampering.corruptPackets = {2};
    auto run = fixture.run(tampering);
    EXPECT_TRUE(run.reachedEnd);
    const std::size_t errors = run.receiveErrors.size() + run.sendErrors.size();
    EXPECT_GE(errors, 1u);
    for (const auto* list : {&run.receiveErrors, &run.sendErrors}) {
        for (const FFmpegError& error : *list) {
            EXPECT_EQ(error.operation, "Decode video");
        }
    }
    // Every picture but the damaged one, at its own time.
    ASSERT_EQ(run.outputs.size(), 5u);
    const double expected[] = {0.0, 0.04, 0.12, 0.16, 0.20};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(run.outputs[i].time, expected[i], 1e-6);
    }
}

TEST(VideoDecoderStream, DamagedInterFramePacketDoesNotStopTheDecoder) {
    VideoFixture fixture(media("bt709.mp4"));
    PacketTampering tampering;
    tampering.corruptPackets = {2};
    auto run = fixture.run(tampering);
    EXPECT_TRUE(run.reachedEnd);
    for (const auto* list : {&run.receiveErrors, &run.sendErrors}) {
        for (const FFmpegError& error : *list) {
            EXPECT_EQ(error.operation, "Decode video");
        }
    }
    ASSERT_FALSE(run.outputs.empty());
    EXPECT_NEAR(run.outputs.back().time, 0.16, 1e-6);
}

// ---------------------------------------------------------------------------------------
// Hand-over from the catching-up decoder to the steady one

// At the first key frame after the start the main decoder hands over to the single-threaded
// steady decoder, and every picture still comes once, in order, with ffmpeg's pixels: with
// closed groups of pictures and with open ones, whose leading pictures only the main decoder
// can decode. A seek gives the work back to the main decoder, which hands over again.
TEST(VideoDecoderHandover, EveryPictureOnceAcrossTheHandOverAndAfterASeek) {
    for (const char* file : {"gops.mp4", "gops-open-hevc.mkv"}) {
        SCOPED_TRACE(file);
        VideoFixture fixture(media(file));
        if (fixture.decoder().steadyThreadCount() == 0) {
            GTEST_SKIP() << "one decoder thread on this machine: nothing to hand over";
        }
        const int mainThreads = fixture.decoder().threadCount();
        EXPECT_GT(mainThreads, 1);
        EXPECT_EQ(fixture.decoder().steadyThreadCount(), 1);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "from the start" : "after a seek to the start");
            EXPECT_FALSE(fixture.decoder().isOnSteadyDecoder());
            EXPECT_EQ(fixture.decoder().threadCount(), mainThreads);
            auto run = fixture.run();
            EXPECT_TRUE(run.reachedEnd);
            EXPECT_TRUE(run.receiveErrors.empty());
            EXPECT_TRUE(run.sendErrors.empty());
            expectWholeStream(run.outputs, media(file));
            EXPECT_TRUE(fixture.decoder().isOnSteadyDecoder());
            EXPECT_EQ(fixture.decoder().threadCount(), 1);
            EXPECT_EQ(fixture.decoder().codec().context()->thread_count, 1);
            fixture.demuxer().seek(0);
            fixture.decoder().flush();
        }
    }
}

// A steady decoder that fell behind hands the work back to the main decoder at the next key
// frame, again without losing or repeating a picture, and no hand-over follows.
TEST(VideoDecoderHandover, FallingBehindGivesTheWorkBackToTheMainDecoderForGood) {
    for (const char* file : {"gops.mp4", "gops-open-hevc.mkv"}) {
        SCOPED_TRACE(file);
        VideoFixture fixture(media(file));
        if (fixture.decoder().steadyThreadCount() == 0) {
            GTEST_SKIP() << "one decoder thread on this machine: nothing to hand over";
        }
        const int mainThreads = fixture.decoder().threadCount();
        auto first = fixture.run({}, 10);
        ASSERT_TRUE(fixture.decoder().isOnSteadyDecoder());
        fixture.decoder().fellBehind();
        auto rest = fixture.run();
        EXPECT_TRUE(rest.reachedEnd);
        EXPECT_TRUE(rest.receiveErrors.empty());
        std::vector<DecodedVideoFrame> frames = std::move(first.outputs);
        for (DecodedVideoFrame& frame : rest.outputs) {
            frames.push_back(std::move(frame));
        }
        expectWholeStream(frames, media(file));
        EXPECT_FALSE(fixture.decoder().isOnSteadyDecoder());
        EXPECT_EQ(fixture.decoder().threadCount(), mainThreads);
    }
}

// A seek while the main decoder still gives its last pictures: the hand-over is dropped and
// the main decoder decodes from the seek's key frame, every picture once.
TEST(VideoDecoderHandover, SeekInTheMiddleOfTheHandOverStartsAfresh) {
    VideoFixture fixture(media("gops-open-hevc.mkv"));
    if (fixture.decoder().steadyThreadCount() == 0) {
        GTEST_SKIP() << "one decoder thread on this machine: nothing to hand over";
    }
    // Stopped after so many pictures, at points before, in and after the first hand-over
    // (the second key frame is the sixth packet, three leading pictures follow it).
    for (const std::size_t stopAfter : {2u, 4u, 5u, 6u, 9u}) {
        SCOPED_TRACE(stopAfter);
        fixture.run({}, stopAfter);
        fixture.demuxer().seek(0);
        fixture.decoder().flush();
        EXPECT_FALSE(fixture.decoder().isOnSteadyDecoder());
        auto run = fixture.run();
        EXPECT_TRUE(run.reachedEnd);
        expectWholeStream(run.outputs, media("gops-open-hevc.mkv"));
        fixture.demuxer().seek(0);
        fixture.decoder().flush();
    }
}

} // namespace
} // namespace orvanto::test
