// The audio decoder on generated files: any layout and sample format becomes interleaved
// float stereo at the source rate, matching the ffmpeg tool's own conversion, with times
// that run on without gaps; rate changes, missing timestamps and damaged packets.

#include "DecodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace orvanto::test {
namespace {

// Six distinct tones, one per channel, so a wrong down-mix shows in the samples.
const std::string kSixTones =
    "-f lavfi -i aevalsrc='0.5*sin(300*2*PI*t)|0.4*sin(500*2*PI*t)|0.3*sin(700*2*PI*t)|"
    "0.2*sin(60*2*PI*t)|0.3*sin(900*2*PI*t)|0.2*sin(1100*2*PI*t)':s=48000:d=0.5:c=5.1 ";

// Makes the named file from its recipe. An unknown name is recorded as a failure and gives an
// empty path, because a fatal assertion cannot be used in a function that returns a value.
std::filesystem::path media(const std::string& name) {
    // The three surround files share one set of tones, so their mixes can be compared. The layout
    // "6c" gives a channel count without speaker positions. The two rate files use ADTS, which can
    // be joined end to end.
    static const std::vector<std::pair<std::string, std::string>> specs = {
        {"surround.wav", kSixTones + "-c:a pcm_s16le"},
        {"surround-aac.mp4", kSixTones + "-c:a aac -b:a 256k"},
        {"unspecified-6ch.nut", kSixTones + "-af aformat=channel_layouts=6c -c:a pcm_s16le"},
        {"mono-22k.flac", "-f lavfi -i sine=f=440:r=22050:d=0.5 -c:a flac"},
        {"stereo-planar.ogg", "-f lavfi -i sine=f=440:r=44100:d=0.5 -ac 2 -c:a libvorbis"},
        {"rate-44k.aac", "-f lavfi -i sine=f=440:r=44100:d=0.3 -c:a aac -f adts"},
        {"rate-48k.aac", "-f lavfi -i sine=f=440:r=48000:d=0.3 -c:a aac -f adts"},
    };
    for (const auto& [file, arguments] : specs) {
        if (name == file) {
            return makeMedia(file, arguments);
        }
    }
    ADD_FAILURE() << "no media named " << name;
    return {};
}

// Every buffer starts where the previous one ended (within half a sample).
void expectContiguous(const std::vector<DecodedAudio>& buffers, double first) {
    // The expected time is taken anew from each buffer's own start, so rounding within the
    // tolerance does not add up over a long run.
    double expected = first;
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        const DecodedAudio& buffer = buffers[i];
        // The tolerance follows the buffer's own rate; at 48000 Hz half a sample is about 10
        // microseconds.
        const double halfSample = 0.5 / buffer.sampleBuffer.sampleRate;
        EXPECT_NEAR(buffer.time, expected, halfSample) << "buffer " << i;
        expected = buffer.time + buffer.duration;
    }
}

// Joins the buffers in order. The samples stay interleaved, so even indexes are left and odd ones
// right.
std::vector<float> allSamples(const std::vector<DecodedAudio>& buffers) {
    std::vector<float> samples;
    for (const DecodedAudio& buffer : buffers) {
        samples.insert(samples.end(), buffer.sampleBuffer.samples.begin(),
                       buffer.sampleBuffer.samples.end());
    }
    return samples;
}

// One source file with the rate and the channel symmetry its decoded output must show.
struct StereoCase {
    const char* file;
    int rate;
    bool sidesEqual; // both output channels carry the same signal
};

class DecodedStereo : public testing::TestWithParam<StereoCase> {};

TEST_P(DecodedStereo, IsFloatStereoAtTheSourceRateLikeTheFFmpegTool) {
    const StereoCase& c = GetParam();
    AudioFixture fixture(media(c.file));
    auto run = fixture.run();
    EXPECT_TRUE(run.reachedEnd);
    EXPECT_TRUE(run.receiveErrors.empty());
    ASSERT_FALSE(run.outputs.empty());
    for (const DecodedAudio& buffer : run.outputs) {
        const AudioSample& sample = buffer.sampleBuffer;
        EXPECT_EQ(sample.sampleRate, c.rate);
        ASSERT_GT(sample.frameCount(), 0);
        // The count is of single floats, two for each stereo frame.
        EXPECT_EQ(sample.samples.size(), static_cast<std::size_t>(sample.frameCount()) * 2);
        EXPECT_DOUBLE_EQ(buffer.duration, static_cast<double>(sample.frameCount()) / c.rate);
        EXPECT_EQ(sample.presentationTime.timescale, c.rate);
        // The presentation time counts whole ticks of one sample, so it may differ from the exact
        // time by up to half a sample.
        EXPECT_NEAR(sample.presentationTime.seconds(), buffer.time, 0.5 / c.rate);
    }
    // Starting from the first buffer's own time leaves open where a codec's stream begins; only
    // gaps and overlaps fail here.
    expectContiguous(run.outputs, run.outputs.front().time);
    // The format stays the same through each file, so a second build would mean the resampler is
    // rebuilt without need.
    EXPECT_EQ(fixture.decoder().resamplerBuildCount(), 1);
    EXPECT_EQ(fixture.decoder().outputSampleRate(), c.rate);

    const std::vector<float> ours = allSamples(run.outputs);
    // The tool converts the same file to raw 32-bit floats, which gives a reference made outside
    // the decoder.
    const std::vector<std::uint8_t> bytes =
        ffmpegOutput(media(c.file), "-af aformat=sample_fmts=flt:channel_layouts=stereo", "f32le");
    // This must stop the test on a mismatch: the copy below writes as many bytes as the tool
    // produced into a buffer sized for our samples.
    ASSERT_EQ(bytes.size(), ours.size() * sizeof(float));
    std::vector<float> reference(ours.size());
    std::memcpy(reference.data(), bytes.data(), bytes.size());
    float largest = 0;
    bool sidesEqual = true;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        largest = std::max(largest, std::abs(ours[i] - reference[i]));
        // Left and right are compared exactly, since a mono source copied to both sides leaves no
        // rounding difference. Reading i + 1 stays in range because every buffer holds whole
        // stereo pairs.
        if (i % 2 == 0 && ours[i] != ours[i + 1]) {
            sidesEqual = false;
        }
    }
    EXPECT_LE(largest, 1e-6f);
    // A mono source (or equal channels) plays alike on both sides; surround does not collapse.
    EXPECT_EQ(sidesEqual, c.sidesEqual);
}

INSTANTIATE_TEST_SUITE_P(Sources, DecodedStereo,
                         testing::Values(StereoCase{"surround.wav", 48000, false},
                                         StereoCase{"surround-aac.mp4", 48000, false},
                                         StereoCase{"unspecified-6ch.nut", 48000, false},
                                         StereoCase{"mono-22k.flac", 22050, true},
                                         StereoCase{"stereo-planar.ogg", 44100, true}),
                         [](const testing::TestParamInfo<StereoCase>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // surround-aac.mp4 becomes surround_aac_mp4.
                             std::string name = info.param.file;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative char
                                 // values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST(AudioDecoder, UnspecifiedSixChannelLayoutMixesLikeTheDefaultLayout) {
    AudioFixture unspecified(media("unspecified-6ch.nut"));
    AudioFixture surround(media("surround.wav"));
    const std::vector<float> a = allSamples(unspecified.run().outputs);
    const std::vector<float> b = allSamples(surround.run().outputs);
    ASSERT_FALSE(a.empty());
    // Exact equality is fair here: both files hold the same tones as 16-bit samples, so only a
    // different choice of mix could change the result.
    EXPECT_EQ(a, b);
}

TEST(AudioDecoder, BuffersWithoutTimestampsFollowOnFromTheSampleCounts) {
    AudioFixture fixture(media("mono-22k.flac"));
    PacketTampering tampering;
    // With the timestamps gone, the decoder can place a buffer only by the samples it has already
    // put out.
    tampering.stripTimestamps = true;
    auto run = fixture.run(tampering);
    // One buffer alone would show nothing about how the next one follows.
    ASSERT_GT(run.outputs.size(), 2u);
    EXPECT_DOUBLE_EQ(run.outputs.front().time, 0.0);
    expectContiguous(run.outputs, 0.0);
    double total = 0;
    for (const DecodedAudio& buffer : run.outputs) {
        total += buffer.duration;
    }
    // Half a second at 22050 Hz is 11025 frames, so a lost or repeated frame would show in this
    // sum.
    EXPECT_NEAR(total, 0.5, 1e-9);
    ASSERT_TRUE(fixture.decoder().nextTime());
    // The prediction is the end of the last buffer, which is where the next one would start.
    EXPECT_NEAR(*fixture.decoder().nextTime(), total, 1e-9);
}

// After a seek the prediction starts afresh, and the resampler is kept (re-initialised, not
// rebuilt): buffers without timestamps start at 0 again and run on from their sample counts.
TEST(AudioDecoder, PredictionRestartsAfterFlush) {
    AudioFixture fixture(media("mono-22k.flac"));
    PacketTampering tampering;
    tampering.stripTimestamps = true;
    // Stopping after three buffers leaves the decoder in mid-stream with a prediction above zero,
    // so the flush has something to clear.
    ASSERT_EQ(fixture.run(tampering, 3).outputs.size(), 3u);
    fixture.demuxer().seek(0);
    // The demuxer and the decoder are reset separately: the seek moves the reading position, and
    // the flush drops what the decoder still holds from the old one.
    fixture.decoder().flush();
    EXPECT_FALSE(fixture.decoder().nextTime());
    auto run = fixture.run(tampering);
    EXPECT_TRUE(run.reachedEnd);
    ASSERT_GT(run.outputs.size(), 2u);
    EXPECT_DOUBLE_EQ(run.outputs.front().time, 0.0);
    expectContiguous(run.outputs, 0.0);
    // The samples must equal those of a fresh decoder, so nothing from before the seek may leak
    // into the new run.
    EXPECT_EQ(allSamples(run.outputs),
              allSamples(AudioFixture(media("mono-22k.flac")).run().outputs));
    // The count covers both runs, so it would be 2 if the flush threw the resampler away.
    EXPECT_EQ(fixture.decoder().resamplerBuildCount(), 1);
}

TEST(AudioDecoder, SampleRateChangeMidStreamRebuildsTheResamplerOnce) {
    const std::filesystem::path joined = mediaFolder() / "rate-change.aac";
    {
        // The inner scope closes the file, and so writes it out in full, before the fixture opens
        // it.
        std::ofstream out(joined, std::ios::binary);
        for (const char* part : {"rate-44k.aac", "rate-48k.aac"}) {
            std::ifstream in(media(part), std::ios::binary);
            // Copying the bytes is enough to join the parts, because every ADTS frame has its own
            // header with the sample rate.
            out << in.rdbuf();
        }
    }
    AudioFixture fixture(joined);
    auto run = fixture.run();
    EXPECT_TRUE(run.reachedEnd);
    ASSERT_FALSE(run.outputs.empty());
    // Counting the changes between neighbours also catches a rate that flips back and forth, which
    // the first and last buffers alone would miss.
    int changes = 0;
    for (std::size_t i = 1; i < run.outputs.size(); ++i) {
        if (run.outputs[i].sampleBuffer.sampleRate != run.outputs[i - 1].sampleBuffer.sampleRate) {
            ++changes;
        }
    }
    EXPECT_EQ(run.outputs.front().sampleBuffer.sampleRate, 44100);
    EXPECT_EQ(run.outputs.back().sampleBuffer.sampleRate, 48000);
    EXPECT_EQ(changes, 1);
    // One build for the first format and one for the change at the join.
    EXPECT_EQ(fixture.decoder().resamplerBuildCount(), 2);
    EXPECT_EQ(fixture.decoder().outputSampleRate(), 48000);
}

TEST(AudioDecoder, DamagedPacketFailsAndTheNextPacketDecodes) {
    AudioFixture clean(media("mono-22k.flac"));
    // The undamaged file gives the buffer count that the damaged run is measured against.
    const std::size_t allBuffers = clean.run().outputs.size();

    AudioFixture fixture(media("mono-22k.flac"));
    PacketTampering tampering;
    tampering.corruptPackets = {1};
    auto run = fixture.run(tampering);
    EXPECT_TRUE(run.reachedEnd);
    // A damaged packet may be refused when it is sent or only when its output is fetched, so
    // either list may hold the error.
    EXPECT_GE(run.receiveErrors.size() + run.sendErrors.size(), 1u);
    for (const auto* list : {&run.receiveErrors, &run.sendErrors}) {
        for (const FFmpegError& error : *list) {
            EXPECT_EQ(error.operation, "Decode audio");
        }
    }
    // Exactly one buffer is missing, so the damage costs its own packet and none of those after
    // it.
    EXPECT_EQ(run.outputs.size(), allBuffers - 1);
}

} // namespace
} // namespace orvanto::test
