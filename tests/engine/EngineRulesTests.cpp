// The engine's pure rules: look-ahead, clamping, capture size, the recent-frames list and
// the statistics window.

#include "PlaybackCore/Engine/EnginePolicy.h"
#include "PlaybackCore/Engine/RecentFrames.h"
#include "PlaybackCore/Engine/StatsWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvanto {
namespace {

using namespace EnginePolicy;

// Checks the engine's rules as plain functions, with no engine, pump or clock running: every time
// is passed in as an argument. The EnginePolicy tests mostly run a table of inputs through one
// function and print the failing case. The RecentFrames tests work on a queue ordered oldest
// first, which prune shortens in place and displayed only reads. The StatsWindow tests fill the
// window's counters by hand and call roll, which writes a closed window's results into
// PlaybackStats and restarts the window at the time given.
TEST(EnginePolicy, PictureLookAheadIsTenFramesClampedToFifteenToThirtyFiveHundredths) {
    struct Case {
        double fps;
        double expected;
    } cases[] = {
        {24, 0.35},      // 10/24 = 0.417 is capped
        {30, 0.3333333}, // 10/30
        {60, 0.1666667}, // 10/60
        {120, 0.15},     // 10/120 = 0.083 is raised to the floor
        {1, 0.35},
    };
    for (const auto& c : cases) {
        // The function takes one frame's duration, so the rate is inverted first. At 1 fps ten
        // frames would be 10 s, which the cap cuts to 0.35.
        EXPECT_NEAR(pictureLookAhead(1.0 / c.fps), c.expected, 1e-6) << c.fps << " fps";
    }
}

// A target that isn't finite goes to 0, so even plus infinity lands at the start and not at the
// end. Without a duration, or with a NaN one, 5 stays 5 because there is no upper limit; a
// negative duration leaves no room at all and gives 0.
TEST(EnginePolicy, SeekTargetsAreClampedToTheFile) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double target;
        std::optional<double> duration;
        double expected;
    } cases[] = {
        {12.5, 60.0, 12.5}, {90, 60.0, 60},           {-3, 60.0, 0}, {nan, 60.0, 0}, {inf, 60.0, 0},
        {-inf, 60.0, 0},    {1e6, std::nullopt, 1e6}, {5, -2.0, 0},  {5, nan, 5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(clampSeekTarget(c.target, c.duration), c.expected)
            << c.target << " in " << c.duration.value_or(-1);
    }
}

TEST(EnginePolicy, RatesVolumesAndClockReadingsAreClamped) {
    EXPECT_FLOAT_EQ(clampRate(8), 4.0f);
    EXPECT_FLOAT_EQ(clampRate(4), 4.0f);
    EXPECT_FLOAT_EQ(clampRate(0.1f), 0.25f);
    EXPECT_FLOAT_EQ(clampRate(-1), 0.25f);
    EXPECT_FLOAT_EQ(clampRate(1.5f), 1.5f);
    // NaN compares false with everything, so an ordinary range check can't place it. Each clamp
    // picks its own fallback: normal speed here, silence for the volume and 0 for the clock.
    EXPECT_FLOAT_EQ(clampRate(std::nanf("")), 1.0f);

    EXPECT_FLOAT_EQ(clampVolume(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(clampVolume(-1), 0.0f);
    EXPECT_FLOAT_EQ(clampVolume(0.4f), 0.4f);
    EXPECT_FLOAT_EQ(clampVolume(std::nanf("")), 0.0f);

    // Clock readings have a lower bound but no upper one among these cases; infinity becomes 0
    // because it isn't a usable time.
    EXPECT_EQ(clampClock(-0.5), 0.0);
    EXPECT_EQ(clampClock(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(clampClock(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(clampClock(2.5), 2.5);
}

// The order matters: 1440 × 4/3 gives 1920x1080, and a quarter turn then swaps it to 1080x1920.
// Turning first would stretch the 1080 side and give 1440x1440.
TEST(EnginePolicy, CaptureSizeScalesTheWidthThenTurns) {
    struct Case {
        int width, height;
        double sar;
        int rotation;
        std::pair<int, int> expected;
    } cases[] = {
        {1440, 1080, 4.0 / 3.0, 0, {1920, 1080}},
        {1440, 1080, 4.0 / 3.0, 90, {1080, 1920}},
        {1440, 1080, 4.0 / 3.0, 270, {1080, 1920}},
        {1440, 1080, 4.0 / 3.0, 180, {1920, 1080}},
        {1920, 1080, 1, 90, {1080, 1920}},
        {720, 576, 0, 0, {720, 576}},           // no ratio: as coded
        {720, 576, -1, 0, {720, 576}},          // nonsense ratio: as coded
        {720, 576, 1, 45, {720, 576}},          // not a quarter turn: as is
        {720, 480, 32.0 / 27.0, 0, {854, 480}}, // 853.33 rounded outward
    };
    for (const auto& c : cases) {
        EXPECT_EQ(captureSize(c.width, c.height, c.sar, c.rotation), c.expected)
            << c.width << "x" << c.height << " sar " << c.sar << " rot " << c.rotation;
    }
}

// With a known duration, both conditions must hold: the start lies more than 10 s past the
// stream's end and also past the file's end. So 14 after 3.0 is a jump of 11 s beyond 3.02 and is
// damage, 12.9 is a jump of only 9.9 s, and 40 jumps 37 s but still lies inside 3600.
TEST(EnginePolicy, TimestampsFarBeyondTheStreamAndTheFileAreDamage) {
    struct Case {
        double start, streamEnd;
        std::optional<double> duration;
        bool implausible;
    } cases[] = {
        {3.0, 2.9, 10.0, false},         // the next picture
        {71585, 3.0, 3.02, true},        // hours past a 3 s file
        {14, 3.0, 3.02, true},           // more than 10 s on, beyond the end
        {12.9, 3.0, 3.02, false},        // within 10 s of what was handed over
        {40, 3.0, 3600.0, false},        // a gap inside a long file: left to play
        {4000, 3.0, std::nullopt, true}, // no duration: the jump alone decides
        {std::nan(""), 3.0, 3.0, false}, // no time: handled as a missing sample
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isImplausibleStart(c.start, c.streamEnd, c.duration), c.implausible)
            << c.start << " after " << c.streamEnd;
    }
}

// Times must be given in ascending order, since the queue keeps them as listed. The picture itself
// is null because these tests compare only times.
std::deque<RecentFrame> framesAt(std::initializer_list<double> times, double duration = 0.04) {
    std::deque<RecentFrame> frames;
    for (double t : times) {
        frames.push_back(RecentFrame{t, duration, nullptr});
    }
    return frames;
}

std::vector<double> timesOf(const std::deque<RecentFrame>& frames) {
    std::vector<double> times;
    for (const auto& f : frames) {
        times.push_back(f.time);
    }
    return times;
}

TEST(RecentFrames, PruneKeepsThePictureOnScreenAndEverythingAfterIt) {
    auto frames = framesAt({0.0, 0.04, 0.08, 0.12, 0.16});
    // At 0.10 the newest due picture is 0.08, so 0.0 and 0.04 go. 0.08 must stay because it is
    // shown until 0.12 is due.
    RecentFrames::prune(frames, 0.10);
    EXPECT_EQ(timesOf(frames), (std::vector<double>{0.08, 0.12, 0.16}));

    // Nothing due yet: all stay.
    frames = framesAt({1.0, 1.04});
    RecentFrames::prune(frames, 0.5);
    EXPECT_EQ(timesOf(frames), (std::vector<double>{1.0, 1.04}));

    // A picture due within half a millisecond counts as due.
    frames = framesAt({0.0, 0.04});
    // 0.04 is 0.4 ms ahead of the clock, inside the slack, so it already replaces 0.0.
    RecentFrames::prune(frames, 0.0396);
    EXPECT_EQ(timesOf(frames), (std::vector<double>{0.04}));
}

TEST(RecentFrames, PruneKeepsAtMostFortyEight) {
    std::deque<RecentFrame> frames;
    for (int i = 0; i < 60; ++i) {
        frames.push_back(RecentFrame{10.0 + i * 0.01, 0.01, nullptr});
    }
    RecentFrames::prune(frames, 0); // none due: only the limit applies
    ASSERT_EQ(frames.size(), 48u);
    // The limit drops from the old end: 60 - 48 = 12 pictures go, and the thirteenth is stamped
    // 10.0 + 12 × 0.01.
    EXPECT_DOUBLE_EQ(frames.front().time, 10.12);
}

// Shares the half-millisecond slack with prune, so both agree on which picture is on screen. An
// empty queue gives no value, while a queue with nothing due still gives its oldest picture.
TEST(RecentFrames, DisplayedIsTheNewestDuePictureOrTheOldest) {
    const auto frames = framesAt({1.0, 1.04, 1.08});
    EXPECT_DOUBLE_EQ(RecentFrames::displayed(frames, 1.05)->time, 1.04);
    EXPECT_DOUBLE_EQ(RecentFrames::displayed(frames, 5)->time, 1.08);
    EXPECT_DOUBLE_EQ(RecentFrames::displayed(frames, 1.0796)->time, 1.08); // within slack
    EXPECT_DOUBLE_EQ(RecentFrames::displayed(frames, 0.2)->time, 1.0);     // none due yet
    EXPECT_FALSE(RecentFrames::displayed({}, 1.0).has_value());
}

// Nanoseconds in a millisecond; window times and decode times are counted in nanoseconds.
constexpr std::uint64_t ms = 1'000'000;

TEST(StatsWindow, ClosesOnlyAfterMoreThanOneSecond) {
    PlaybackStats stats;
    StatsWindow window;
    window.start = 1000 * ms;
    window.bytesThisSecond = 1000;
    // One nanosecond short of a full second, roll returns false and leaves the counters and the
    // history untouched. The call below, exactly one second after the start, closes the window.
    EXPECT_FALSE(window.roll(1000 * ms + 999'999'999, stats));
    EXPECT_EQ(window.bytesThisSecond, 1000);
    EXPECT_TRUE(stats.inputBitRateHistory.empty());
    EXPECT_TRUE(window.roll(2000 * ms, stats));
    EXPECT_EQ(window.start, 2000 * ms);
    EXPECT_EQ(window.bytesThisSecond, 0);
}

TEST(StatsWindow, RatesArePerSecondOfTheWindow) {
    PlaybackStats stats;
    StatsWindow window;
    window.start = 0;
    window.bytesThisSecond = 500000;
    window.framesThisSecond = 30;
    window.decodeNanos = 40 * ms;
    window.decodeSamples = 20;
    // The window lasted 1.25 s: 500000 × 8 / 1.25 = 3200000 b/s, 30 / 1.25 = 24 fps, and 40 ms
    // over 20 samples is 2 ms each.
    ASSERT_TRUE(window.roll(1250 * ms, stats));
    EXPECT_EQ(stats.inputBitRate, 3200000);
    EXPECT_EQ(stats.inputBitRateHistory, (std::vector<std::int64_t>{3200000}));
    EXPECT_DOUBLE_EQ(stats.renderedFPS, 24.0);
    EXPECT_DOUBLE_EQ(stats.averageDecodeMilliseconds, 2.0);
    EXPECT_EQ(window.framesThisSecond, 0);
    EXPECT_EQ(window.decodeNanos, 0u);
    EXPECT_EQ(window.decodeSamples, 0);

    // A window without decoded pictures keeps the previous decode time.
    ASSERT_TRUE(window.roll(2500 * ms, stats));
    EXPECT_DOUBLE_EQ(stats.averageDecodeMilliseconds, 2.0);
    // Bytes and frames do fall to 0 in an empty window, because none arriving is a real reading;
    // an average over no samples isn't.
    EXPECT_EQ(stats.inputBitRate, 0);
    EXPECT_DOUBLE_EQ(stats.renderedFPS, 0);
}

TEST(StatsWindow, HistoryKeepsTheLastSixtyWindows) {
    PlaybackStats stats;
    StatsWindow window;
    for (int i = 1; i <= 61; ++i) {
        window.bytesThisSecond = i; // 8 bits per byte over 2 s: i × 4 b/s
        // Each roll moves start forward, so adding 2 s to it makes every window equally long.
        ASSERT_TRUE(window.roll(window.start + 2000 * ms, stats));
    }
    ASSERT_EQ(stats.inputBitRateHistory.size(), 60u);
    // The 61st entry pushes out the first, so the oldest one left comes from i = 2.
    EXPECT_EQ(stats.inputBitRateHistory.front(), 2 * 4);
    EXPECT_EQ(stats.inputBitRateHistory.back(), 61 * 4);
}

} // namespace
} // namespace orvanto
