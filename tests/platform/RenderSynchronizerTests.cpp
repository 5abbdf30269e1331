#include "MediaPlatform/RenderSynchronizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace orvanto {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr int kRate = 48000;
constexpr int kBuffer = 1024;

// A time source the test moves by hand.
struct FakeTimeSource {
    std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1'000 * kMs);
    RenderSynchronizer::TimeSource function() const {
        return [now = now] {
            return *now;
        };
    }
    void advance(double seconds) { *now += static_cast<std::int64_t>(std::llround(seconds * 1e9)); }
};

// Simulates an audio device: each callback writes kBuffer frames; `speed` is how fast the
// device really consumes compared with the monotonic time source (dummy drivers run 0.94…1.05).
struct FakeDevice {
    RenderSynchronizer& sync;
    FakeTimeSource& time;
    double speed = 1.0;
    bool hasAudio = true; // whether the renderer has sound queued
    std::int64_t written = 0;

    RenderSynchronizer::DeviceTimeline callback() {
        auto timeline = sync.beginDeviceCallback(written, kRate, hasAudio);
        written += kBuffer;
        sync.endDeviceCallback(written, kBuffer);
        time.advance(kBuffer / (kRate * speed));
        return timeline;
    }
};

TEST(RenderSynchronizer, MonotonicTimebaseFollowsRateAndTime) {
    struct Step {
        double rate;
        double time;
        double advanceSeconds;
        double expected;
    };
    const Step steps[] = {
        {0.0, 0.0, 5.0, 0.0},     // rate 0 stands still
        {1.0, 10.0, 2.0, 12.0},   // setRate(r, t) jumps to t and runs at r
        {2.0, 0.0, 0.5, 1.0},     // faster
        {0.25, 4.0, 2.0, 4.5},    // slower
        {0.0, 3.0, 10.0, 3.0},    // stopped again
        {-1.0, 7.0, 1.0, 7.0},    // a negative rate is taken as 0
        {NAN, 2.0, 1.0, 2.0},     // so is NaN
        {1.0, INFINITY, 1.0, 1.0} // a non-finite time is taken as 0
    };
    FakeTimeSource time;
    RenderSynchronizer sync(time.function());
    EXPECT_EQ(sync.currentTime(), 0.0);
    EXPECT_EQ(sync.rate(), 0.0);
    for (const Step& step : steps) {
        sync.setRate(step.rate, step.time);
        time.advance(step.advanceSeconds);
        EXPECT_NEAR(sync.currentTime(), step.expected, 1e-9) << step.rate << " " << step.time;
    }
    sync.setRate(1.0, MediaTime{450000, 90000});
    EXPECT_DOUBLE_EQ(sync.currentTime(), 5.0);
}

TEST(RenderSynchronizer, FollowsDeviceConsumptionNotWallTime) {
    for (double speed : {0.94, 1.0, 1.05}) {
        SCOPED_TRACE(speed);
        FakeTimeSource time;
        RenderSynchronizer sync(time.function());
        FakeDevice device{sync, time, speed};
        device.callback(); // device takes over the clock
        sync.setRate(1.0, 0.0);
        device.callback(); // pins the start to this callback's first frame
        const std::int64_t anchor = device.written - kBuffer;
        // An hour of playback.
        const int callbacks = 3600 * kRate / kBuffer;
        for (int i = 0; i < callbacks; ++i) {
            device.callback();
        }
        // The clock shows the frame being heard: written − buffer, relative to the anchor.
        const double heard = static_cast<double>(device.written - kBuffer - anchor) / kRate;
        EXPECT_NEAR(sync.currentTime(), heard, static_cast<double>(kBuffer) / kRate);
        EXPECT_NEAR(sync.currentTime(), 3600.0, 0.05);
    }
}

TEST(RenderSynchronizer, RunsOnTheMonotonicTimeSourceWhileNoSoundIsQueued) {
    FakeTimeSource time;
    RenderSynchronizer sync(time.function());
    FakeDevice device{sync, time, 0.94}; // a slow device, as SDL's dummy driver can be
    device.hasAudio = false;             // a file without sound
    device.callback();
    sync.setRate(1.0, 0.0);
    device.callback(); // setRate takes effect with the device's next callback
    const double callbackSeconds = kBuffer / (kRate * 0.94);
    for (int i = 0; i < 999; ++i) {
        device.callback();
    }
    EXPECT_FALSE(sync.followsAudioDevice());
    EXPECT_NEAR(sync.currentTime(), 1000 * callbackSeconds, 1e-6); // wall time, not frames

    // Sound arrives: the device takes over without a jump, and from then on the clock moves
    // with the frames consumed.
    const double beforeSound = sync.currentTime();
    device.hasAudio = true;
    device.callback();
    EXPECT_TRUE(sync.followsAudioDevice());
    EXPECT_NEAR(sync.currentTime(), beforeSound + callbackSeconds, 0.025);
    const double atSwitch = sync.currentTime();
    for (int i = 0; i < 1000; ++i) {
        device.callback();
    }
    EXPECT_NEAR(sync.currentTime() - atSwitch, 1000.0 * kBuffer / kRate, 0.025);

    // Sound runs out: back to the monotonic time source, again without a jump.
    const double beforeSilence = sync.currentTime();
    device.hasAudio = false;
    device.callback();
    EXPECT_FALSE(sync.followsAudioDevice());
    EXPECT_NEAR(sync.currentTime(), beforeSilence + callbackSeconds, 0.025);
}

TEST(RenderSynchronizer, SmoothsBetweenCallbacksButNeverPassesWhatWasWritten) {
    FakeTimeSource time;
    RenderSynchronizer sync(time.function());
    FakeDevice device{sync, time};
    device.callback();
    sync.setRate(1.0, 0.0);
    for (int i = 0; i < 10; ++i) {
        device.callback();
    }
    // Just after a callback: the device is playing the start of what it was just given.
    sync.beginDeviceCallback(device.written, kRate, true);
    device.written += kBuffer;
    sync.endDeviceCallback(device.written, kBuffer);
    const double atCallback = sync.currentTime();
    double previous = atCallback;
    // Half a buffer later the clock has moved half a buffer.
    time.advance(kBuffer / 2.0 / kRate);
    EXPECT_NEAR(sync.currentTime() - atCallback, kBuffer / 2.0 / kRate, 1e-6);
    // A late callback: the clock stops at the last frame handed over instead of running on.
    time.advance(3.0 * kBuffer / kRate);
    EXPECT_NEAR(sync.currentTime() - atCallback, static_cast<double>(kBuffer) / kRate, 1e-6);
    // Early callbacks never make it go backwards.
    for (int i = 0; i < 20; ++i) {
        sync.beginDeviceCallback(device.written, kRate, true);
        device.written += kBuffer;
        sync.endDeviceCallback(device.written, kBuffer);
        time.advance(0.2 * kBuffer / kRate);
        const double now = sync.currentTime();
        EXPECT_GE(now, previous);
        previous = now;
    }
    EXPECT_GT(sync.devicePlayingPosition(), 0.0);
}

TEST(RenderSynchronizer, SetRateOnDeviceHoldsUntilTheNextCallbackIsHeard) {
    FakeTimeSource time;
    RenderSynchronizer sync(time.function());
    FakeDevice device{sync, time};
    device.callback();
    device.callback();
    sync.setRate(2.0, 5.0);
    time.advance(0.010);
    EXPECT_EQ(sync.currentTime(), 5.0); // no callback yet: nothing of the new timeline heard
    const auto timeline = device.callback();
    EXPECT_EQ(timeline.rate, 2.0);
    EXPECT_EQ(timeline.anchorFrame, device.written - kBuffer);
    EXPECT_EQ(timeline.timeAt(timeline.anchorFrame), 5.0);
    // The callback's audio is for 5.0 onwards; the clock passes it as it is heard.
    for (int i = 0; i < 10; ++i) {
        device.callback();
    }
    EXPECT_NEAR(sync.currentTime(), 5.0 + 2.0 * 10 * kBuffer / kRate, 2.0 * kBuffer / kRate);
    // Each setRate is a new generation, continuous play keeps it.
    const auto next = device.callback();
    EXPECT_EQ(next.generation, timeline.generation);
    sync.setRate(0.0, sync.currentTime());
    EXPECT_NE(device.callback().generation, timeline.generation);
}

TEST(RenderSynchronizer, FallsBackToMonotonicTimeSourceWhenTheDeviceStallsOrDetaches) {
    FakeTimeSource time;
    RenderSynchronizer sync(time.function());
    FakeDevice device{sync, time};
    device.callback();
    sync.setRate(1.0, 0.0);
    for (int i = 0; i < 47; ++i) {
        device.callback();
    }
    const double beforeStall = sync.currentTime();
    // Reports stop: the clock freezes at what was handed over, then after the stall timeout
    // runs on the monotonic time source from there.
    time.advance(0.3);
    const double afterTimeout = sync.currentTime();
    EXPECT_LE(afterTimeout - beforeStall, static_cast<double>(kBuffer) / kRate + 1e-9);
    EXPECT_LT(sync.devicePlayingPosition(), 0.0);
    time.advance(1.0);
    EXPECT_NEAR(sync.currentTime(), afterTimeout + 1.0, 1e-9);
    // Reports resume: continuous again.
    const double resumed = sync.currentTime();
    device.callback();
    EXPECT_NEAR(sync.currentTime(), resumed, 0.03);
    // Detach: monotonic from the current value.
    for (int i = 0; i < 10; ++i) {
        device.callback();
    }
    const double atDetach = sync.currentTime();
    sync.detachDevice();
    EXPECT_NEAR(sync.currentTime(), atDetach, 1e-9);
    time.advance(0.5);
    EXPECT_NEAR(sync.currentTime(), atDetach + 0.5, 1e-9);
}

} // namespace
} // namespace orvanto
