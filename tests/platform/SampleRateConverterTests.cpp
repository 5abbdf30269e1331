#include "MediaPlatform/SampleRateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvanto {
namespace {

constexpr int kOut = 48000;

struct Converted {
    std::vector<float> samples; // interleaved
    std::vector<double> chunkTimes;
    std::vector<std::int64_t> chunkStarts; // frame index of each chunk in `samples`
};

// Feeds `input` (interleaved) in decoder-sized blocks stamped back to back from `start`.
Converted convert(const std::vector<float>& input, int rate, double start = 0.0, int block = 1152) {
    SampleRateConverter converter(kOut);
    Converted result;
    const auto sink = [&result](double time, const float* data, std::int64_t frames) {
        result.chunkTimes.push_back(time);
        result.chunkStarts.push_back(static_cast<std::int64_t>(result.samples.size() / 2));
        result.samples.insert(result.samples.end(), data, data + 2 * frames);
    };
    const auto frames = static_cast<std::int64_t>(input.size() / 2);
    for (std::int64_t done = 0; done < frames; done += block) {
        const std::int64_t n = std::min<std::int64_t>(block, frames - done);
        EXPECT_TRUE(converter.convert(input.data() + 2 * done, n, rate,
                                      start + static_cast<double>(done) / rate, sink));
    }
    converter.finish(sink);
    return result;
}

// Impulses placed anywhere in a long stream come out at exactly the output position of their
// input time (no drift, no delay), and the run yields exactly its duration in output frames.
TEST(SampleRateConverter, KeepsTimesExactOverLongRuns) {
    for (int rate : {44100, 32000, 22050, 96000, 11025, 44056}) {
        SCOPED_TRACE(rate);
        const std::int64_t frames = static_cast<std::int64_t>(rate) * 10;
        std::vector<float> input(static_cast<std::size_t>(2 * frames), 0.0f);
        const double times[] = {0.5, 4.25, 9.5};
        for (double t : times) {
            input[static_cast<std::size_t>(2 * std::llround(t * rate))] = 1.0f;
        }
        const Converted out = convert(input, rate);
        const auto outFrames = static_cast<std::int64_t>(out.samples.size() / 2);
        EXPECT_NEAR(static_cast<double>(outFrames), 10.0 * kOut, 1.0);
        for (double t : times) {
            const double expected = std::llround(t * rate) * static_cast<double>(kOut) / rate;
            std::int64_t peak = 0;
            for (auto i = static_cast<std::int64_t>(expected) - 100;
                 i < static_cast<std::int64_t>(expected) + 100; ++i) {
                if (std::abs(out.samples[2 * i]) > std::abs(out.samples[2 * peak])) {
                    peak = i;
                }
            }
            EXPECT_LE(std::abs(static_cast<double>(peak) - expected), 0.5) << "impulse at " << t;
        }
        // Chunks are stamped from the run start at the output rate.
        for (std::size_t c = 0; c < out.chunkTimes.size(); ++c) {
            ASSERT_NEAR(out.chunkTimes[c], static_cast<double>(out.chunkStarts[c]) / kOut, 1e-9);
        }
    }
}

TEST(SampleRateConverter, PassesAudibleTonesAtFullLevelAndStopsAliases) {
    struct Case {
        int rate;
        double hz;
        double minGain;
        double maxGain;
    };
    const Case cases[] = {
        {44100, 1000, 0.99, 1.01},  // passband
        {44100, 15000, 0.98, 1.02}, // high passband
        {96000, 1000, 0.99, 1.01},
        {96000, 30000, 0.0, 0.01}, // above the output's Nyquist: removed, not aliased
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        std::vector<float> input(static_cast<std::size_t>(2 * c.rate));
        for (int i = 0; i < c.rate; ++i) {
            const auto v =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * c.hz * i / c.rate));
            input[static_cast<std::size_t>(2 * i)] = v;
            input[static_cast<std::size_t>(2 * i + 1)] = v;
        }
        const Converted out = convert(input, c.rate);
        double peak = 0;
        for (std::size_t i = 2 * 4800; i < 2 * 43200; i += 2) {
            peak = std::max(peak, static_cast<double>(std::abs(out.samples[i])));
        }
        EXPECT_GE(peak / 0.5, c.minGain);
        EXPECT_LE(peak / 0.5, c.maxGain);
    }
}

TEST(SampleRateConverter, StartsANewRunOnJumpsAndRateChanges) {
    SampleRateConverter converter(kOut);
    std::vector<std::pair<double, std::int64_t>> chunks;
    const auto sink = [&chunks](double time, const float*, std::int64_t frames) {
        chunks.emplace_back(time, frames);
    };
    const std::vector<float> block(2 * 441, 0.25f); // 10 ms at 44.1 kHz
    converter.convert(block.data(), 441, 44100, 1.0, sink);
    converter.convert(block.data(), 441, 44100, 1.0101, sink); // 0.1 ms jitter: same run
    converter.convert(block.data(), 441, 44100, 5.0, sink);    // jump: new run at 5.0
    converter.convert(block.data(), 320, 32000, 5.01, sink);   // new rate: new run
    converter.finish(sink);
    std::int64_t before5 = 0;
    for (const auto& [time, frames] : chunks) {
        if (time < 5.0) {
            before5 += frames;
        }
    }
    EXPECT_EQ(before5, 960); // exactly 20 ms of output for the first run, tail included
    ASSERT_GE(chunks.size(), 3u);
    bool sawFive = false;
    bool sawFiveOhOne = false;
    for (const auto& [time, frames] : chunks) {
        sawFive = sawFive || time == 5.0;
        sawFiveOhOne = sawFiveOhOne || time == 5.01;
    }
    EXPECT_TRUE(sawFive);
    EXPECT_TRUE(sawFiveOhOne);
    // Same-rate input passes through untouched with its own time.
    converter.convert(block.data(), 441, kOut, 9.0, sink);
    EXPECT_EQ(chunks.back(), (std::pair<double, std::int64_t>{9.0, 441}));
}

} // namespace
} // namespace orvanto
