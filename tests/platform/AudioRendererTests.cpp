#include "platform/DiskAudio.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace orvanto {
namespace {

using test::DiskAudio;
using test::enqueueSignal;
using test::firstAbove;
using test::frameCount;
using test::left;

constexpr int kRate = DiskAudio::kRate;
constexpr double kFrame = 1.0 / kRate;

// A ramp whose value tells the media time it was made for: 0.1 + t / 10.
float ramp(double t) {
    return static_cast<float>(0.1 + t / 10.0);
}
double timeOfRampValue(float v) {
    return (static_cast<double>(v) - 0.1) * 10.0;
}
std::function<float(double)> tone(double hz, double amplitude = 0.5) {
    return [hz, amplitude](double t) {
        return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * t));
    };
}

// After the clock was set to 1.0 and output resumed with audio queued from 0.9 to 2.9: the
// first callback from `first` on wrote media time 1.0, audibly, and the ones after it follow
// on frame for frame while the queued audio lasts.
void expectResumedOnTheClock(const std::vector<AudioPlaybackReport>& reports, std::size_t first) {
    ASSERT_GT(reports.size(), first + 2);
    EXPECT_DOUBLE_EQ(reports[first].mediaTime, 1.0);
    EXPECT_TRUE(reports[first].audible);
    for (std::size_t i = first + 1; i < reports.size(); ++i) {
        if (reports[i].mediaTime + reports[i].frames * kFrame > 2.9) {
            break;
        }
        ASSERT_NEAR(reports[i].mediaTime, reports[i - 1].mediaTime + reports[i - 1].frames * kFrame,
                    1e-9)
            << i;
    }
}

TEST(AudioRenderer, PlaysQueuedAudioAtTheClocksTimeAndDropsWhatIsPast) {
    DiskAudio disk;
    ASSERT_TRUE(disk.renderer->hasOutput());
    ASSERT_EQ(disk.renderer->driverName(), "disk");
    ASSERT_EQ(disk.renderer->deviceSampleRate(), kRate);
    enqueueSignal(*disk.renderer, kRate, 0.0, 2.0, ramp);
    // Start in the middle of the queued audio: everything before 0.5 is already past.
    disk.synchronizer->setRate(1.0, 0.5);
    ASSERT_TRUE(disk.runUntil(1.9));
    const std::vector<float> out = disk.finish();

    const std::int64_t start = firstAbove(out, 0.01);
    ASSERT_GE(start, 0);
    EXPECT_NEAR(timeOfRampValue(left(out, start)), 0.5, kFrame / 2);
    // Every following frame is the next media frame: nothing skipped or repeated.
    const std::int64_t frames = static_cast<std::int64_t>(1.3 * kRate);
    ASSERT_LT(start + frames, frameCount(out));
    for (std::int64_t i = 0; i < frames; ++i) {
        ASSERT_NEAR(timeOfRampValue(left(out, start + i)), 0.5 + static_cast<double>(i) / kRate,
                    kFrame / 2)
            << "frame " << i;
    }

    // The observer tells where each media time went: the first running callback began at
    // media time 0.5, and later callbacks follow on frame for frame while queued audio lasts
    // (past 2.0 s nothing is queued, and the clock may hand over to the monotonic clock).
    const auto reports = disk.reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.front().mediaTime, 0.5);
    EXPECT_TRUE(reports.front().audible);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        const auto& a = reports[i - 1];
        const auto& b = reports[i];
        if (b.mediaTime + b.frames * kFrame > 2.0) {
            break;
        }
        ASSERT_EQ(b.devicePosition, a.devicePosition + a.frames);
        ASSERT_NEAR(b.mediaTime, a.mediaTime + a.frames * kFrame, 1e-9);
    }
}

TEST(AudioRenderer, PlaysSilenceWhereNothingIsDue) {
    DiskAudio disk;
    enqueueSignal(*disk.renderer, kRate, 0.0, 0.5, ramp);
    enqueueSignal(*disk.renderer, kRate, 1.0, 0.5, ramp);
    disk.synchronizer->setRate(1.0, 0.0);
    ASSERT_TRUE(disk.runUntil(1.6));
    const std::vector<float> out = disk.finish();

    const std::int64_t start = firstAbove(out, 0.01);
    ASSERT_GE(start, 0);
    EXPECT_NEAR(timeOfRampValue(left(out, start)), 0.0, kFrame / 2);
    const std::int64_t gapStart = start + kRate / 2;
    const std::int64_t gapEnd = start + kRate;
    EXPECT_NEAR(timeOfRampValue(left(out, gapStart - 1)), 0.5 - kFrame, kFrame / 2);
    for (std::int64_t i = gapStart; i < gapEnd; ++i) {
        ASSERT_EQ(left(out, i), 0.0f) << "frame " << i - start;
    }
    EXPECT_NEAR(timeOfRampValue(left(out, gapEnd)), 1.0, kFrame / 2);
}

TEST(AudioRenderer, VolumeAndMuteChangeWithoutClicks) {
    // Slowed to ~20× real time; the checks below do not depend on when the changes land.
    DiskAudio disk(1);
    enqueueSignal(*disk.renderer, kRate, 0.0, 30.0, [](double) { return 0.5f; });
    disk.synchronizer->setRate(1.0, 0.0);
    ASSERT_TRUE(disk.runUntil(0.5));
    disk.renderer->setVolume(0.25f);
    EXPECT_FLOAT_EQ(disk.renderer->volume(), 0.25f);
    const double volumeChanged = disk.synchronizer->currentTime();
    ASSERT_TRUE(disk.runUntil(volumeChanged + 1.0));
    disk.renderer->setMuted(true);
    EXPECT_TRUE(disk.renderer->isMuted());
    ASSERT_TRUE(disk.runUntil(disk.synchronizer->currentTime() + 1.0));
    const std::vector<float> out = disk.finish();

    const std::int64_t start = firstAbove(out, 0.01);
    ASSERT_GE(start, 0);
    EXPECT_FLOAT_EQ(left(out, start), 0.5f);
    // Gain moves at most full scale per 10 ms: 0.5 / 480 per frame on a 0.5 signal.
    const double maxStep = 0.5 / (0.010 * kRate) * 1.001;
    std::int64_t rampFrames = 0;
    std::int64_t quarterFrames = 0;
    std::int64_t lastNonZero = start;
    for (std::int64_t i = start + 1; i < frameCount(out); ++i) {
        const float v = left(out, i);
        ASSERT_LE(std::abs(v - left(out, i - 1)), maxStep) << "frame " << i - start;
        if (v != 0.5f && v != 0.125f && v != 0.0f) {
            ++rampFrames;
        }
        quarterFrames += v == 0.125f ? 1 : 0;
        if (v != 0.0f) {
            lastNonZero = i;
        }
    }
    EXPECT_GT(quarterFrames, kRate / 2); // the lower volume held for a while
    // 1 → 0.25 takes 360 frames, 0.25 → 0 takes 120.
    EXPECT_NEAR(static_cast<double>(rampFrames), 360 + 120, 4);
    EXPECT_LT(lastNonZero, frameCount(out) - kRate / 2); // then silence while muted
}

TEST(AudioRenderer, FlushDropsQueuedAudioAndLaterAudioStillPlays) {
    DiskAudio disk;
    enqueueSignal(*disk.renderer, kRate, 0.0, 1.0, [](double) { return 0.9f; });
    disk.renderer->flush();
    enqueueSignal(*disk.renderer, kRate, 0.5, 0.5, ramp);
    disk.synchronizer->setRate(1.0, 0.0);
    ASSERT_TRUE(disk.runUntil(1.1));
    const std::vector<float> out = disk.finish();

    for (std::int64_t i = 0; i < frameCount(out); ++i) {
        ASSERT_NE(left(out, i), 0.9f) << "flushed audio played at frame " << i;
    }
    const std::int64_t start = firstAbove(out, 0.01);
    ASSERT_GE(start, 0);
    EXPECT_NEAR(timeOfRampValue(left(out, start)), 0.5, kFrame / 2);
}

TEST(AudioRenderer, ConvertsEachSampleRateToTheDeviceRateOnTime) {
    DiskAudio disk;
    // The same ramp, first at 44.1 kHz, then at 32 kHz; the device runs at 48 kHz.
    enqueueSignal(*disk.renderer, 44100, 0.0, 0.5, ramp, 1152);
    enqueueSignal(*disk.renderer, 32000, 0.5, 0.5, ramp, 1024);
    disk.synchronizer->setRate(1.0, 0.0);
    ASSERT_TRUE(disk.runUntil(1.1));
    const std::vector<float> out = disk.finish();

    const std::int64_t start = firstAbove(out, 0.05);
    ASSERT_GE(start, 0);
    // Away from the very edges (resampler ringing), every output frame carries the media
    // time the clock gives it, to within a frame, across the change of rate.
    int checked = 0;
    for (double t = 0.01; t < 0.99; t += 0.001) {
        if (std::abs(t - 0.5) < 0.003) {
            continue;
        }
        const auto frame = start + static_cast<std::int64_t>(std::llround(t * kRate));
        ASSERT_NEAR(timeOfRampValue(left(out, frame)), t, kFrame) << "t " << t;
        ++checked;
    }
    EXPECT_GT(checked, 900);
    // And the whole second arrives: no frames lost at the join.
    EXPECT_NEAR(static_cast<double>(test::lastAbove(out, 0.05) - start) / kRate, 1.0, 0.002);
}

struct StretchCase {
    double rate;
    double burstA; // media start of the measured tone burst
    double burstALength;
    double burstB; // a second, later burst
};

// Pitch stays at 440 Hz while the tempo follows the rate, and the sound stays on the clock:
// each burst starts at the device position the clock assigns to its media time, and the
// short burst's middle (halfway between its first and last sample above half its level)
// lies where the clock puts the middle of its media, within 4 ms of device time — slowed
// down included, where the stretcher's own start-delay figure would leave it early (by 6 ms
// at 0.5×, 17 ms at 0.25×).
TEST(AudioRenderer, KeepsPitchAndStaysOnTheClockWhenStretching) {
    const StretchCase cases[] = {
        {2.0, 1.0, 1.0, 3.0},  // faster
        {0.5, 1.0, 0.4, 1.8},  // slower
        {0.25, 1.0, 0.2, 1.5}, // slowest
        {4.0, 1.0, 1.0, 3.0},  // fastest
        {2.0, 1.0, 1.0, 20.0}, // long enough to show any drift
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.rate);
        // The rate changes on the audio thread once the marker has played, at the first frame
        // of the next callback, so the change lands at the same place however the threads run.
        DiskAudio disk(0, [&c, switched = false](const AudioPlaybackReport& report,
                                                 RenderSynchronizer& clock) mutable {
            if (!switched && report.rate == 1.0 && report.mediaTime >= 0.1) {
                switched = true;
                clock.setRate(c.rate,
                              report.mediaTime + static_cast<double>(report.frames) / kRate);
            }
        });
        // A short ramp marker at media 0, played at 1×, ties file frames to device positions.
        enqueueSignal(*disk.renderer, kRate, 0.0, 0.05, ramp);
        enqueueSignal(*disk.renderer, kRate, c.burstA, c.burstALength, tone(440));
        enqueueSignal(*disk.renderer, kRate, c.burstB, 0.1, tone(440));
        disk.synchronizer->setRate(1.0, 0.0);
        ASSERT_TRUE(disk.runUntil(c.burstB + 0.3));
        const std::vector<float> out = disk.finish();
        const auto reports = disk.reports();
        ASSERT_FALSE(reports.empty());

        // File frame = device position + frames SDL wrote before the device was started.
        const std::int64_t marker = firstAbove(out, 0.01);
        ASSERT_GE(marker, 0);
        ASSERT_EQ(reports.front().mediaTime, 0.0);
        const std::int64_t offset = marker - reports.front().devicePosition;

        const AudioPlaybackReport* stretched = nullptr;
        for (const auto& report : reports) {
            if (report.rate == c.rate) {
                stretched = &report;
                break;
            }
        }
        ASSERT_NE(stretched, nullptr);
        auto expectedFrame = [&](double mediaTime) {
            return offset + stretched->devicePosition +
                   (mediaTime - stretched->mediaTime) * kRate / c.rate;
        };

        const std::int64_t onsetA = firstAbove(out, 0.25, marker + kRate / 100);
        const std::int64_t onsetB = firstAbove(
            out, 0.25,
            onsetA + static_cast<std::int64_t>((c.burstALength / c.rate + 0.05) * kRate));
        ASSERT_GE(onsetA, 0);
        ASSERT_GE(onsetB, 0);
        EXPECT_NEAR(static_cast<double>(onsetA), expectedFrame(c.burstA), 0.015 * kRate);
        EXPECT_NEAR(static_cast<double>(onsetB), expectedFrame(c.burstB), 0.015 * kRate);
        const std::int64_t endB = test::lastAbove(out, 0.25); // burst B is the last sound
        EXPECT_NEAR(static_cast<double>(onsetB + endB) / 2, expectedFrame(c.burstB + 0.05),
                    0.004 * kRate);

        const double heard = c.burstALength / c.rate; // device seconds of burst A
        const auto from = onsetA + static_cast<std::int64_t>(0.05 * kRate);
        const auto frames = static_cast<std::int64_t>((heard - 0.1) * kRate);
        EXPECT_NEAR(test::frequency(out, from, frames, kRate), 440.0, 4.4);
    }
}

// A train of short beeps (50 ms of 1 kHz at every whole second, as in the A/V benchmark
// clip) played stretched: where each beep is first heard (its first sample above a fifth of
// its level after silence) lies where the clock puts its first sample, on average within
// 2 ms of device time at every rate from 0.25× to 4×. The stretcher's pre-echo and its
// rate-dependent delay must not leave the sound early or late.
TEST(AudioRenderer, StretchedBeepsStartOnTheClockAtEveryRate) {
    const double rates[] = {0.25, 0.5, 0.75, 1.5, 2.0, 3.0, 4.0};
    const auto beep = [](double t) {
        const double inSecond = t - std::floor(t);
        return t >= 1.0 && inSecond < 0.05
                   ? static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * t))
                   : 0.0f;
    };
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        const int beeps = rate < 1 ? 4 : 8;
        DiskAudio disk(0, [rate, switched = false](const AudioPlaybackReport& report,
                                                   RenderSynchronizer& clock) mutable {
            if (!switched && report.rate == 1.0 && report.mediaTime >= 0.1) {
                switched = true;
                clock.setRate(rate, report.mediaTime + static_cast<double>(report.frames) / kRate);
            }
        });
        enqueueSignal(*disk.renderer, kRate, 0.0, 0.05, ramp);
        enqueueSignal(*disk.renderer, kRate, 0.05, beeps + 0.5, beep);
        disk.synchronizer->setRate(1.0, 0.0);
        ASSERT_TRUE(disk.runUntil(beeps + 0.3));
        const std::vector<float> out = disk.finish();
        const auto reports = disk.reports();
        const std::int64_t marker = firstAbove(out, 0.01);
        ASSERT_GE(marker, 0);
        const std::int64_t offset = marker - reports.front().devicePosition;
        // Media time → device frame, from the callback that played it.
        auto expectedFrame = [&](double mediaTime) -> double {
            const AudioPlaybackReport* from = nullptr;
            for (const auto& report : reports) {
                if (report.rate == rate && report.mediaTime <= mediaTime) {
                    from = &report;
                }
            }
            return from ? static_cast<double>(offset + from->devicePosition) +
                              (mediaTime - from->mediaTime) * kRate / rate
                        : -1;
        };
        double sum = 0;
        int count = 0;
        for (int second = 1; second <= beeps; ++second) {
            const double expected = expectedFrame(second);
            ASSERT_GE(expected, 0);
            const auto from = static_cast<std::int64_t>(expected - 0.04 * kRate);
            const std::int64_t onset = firstAbove(out, 0.1, from);
            ASSERT_GE(onset, 0);
            sum += (static_cast<double>(onset) - expected) * 1000.0 / kRate;
            ++count;
        }
        EXPECT_NEAR(sum / count, 0.0, 2.0) << "mean onset, ms of device time";
    }
}

// Changing the rate while playing neither skips nor repeats sound: after 1× → 2× → 1× the
// plain 1× output resumes exactly at the clock's time, and no gap opens at either switch.
TEST(AudioRenderer, RateChangesWhilePlayingKeepTheSoundContinuous) {
    DiskAudio disk(
        0, [step = 0](const AudioPlaybackReport& report, RenderSynchronizer& clock) mutable {
            const double next = report.mediaTime + report.rate * report.frames / kRate;
            if (step == 0 && report.mediaTime >= 0.5) {
                clock.setRate(2.0, next);
                step = 1;
            } else if (step == 1 && report.rate == 2.0 && report.mediaTime >= 1.5) {
                clock.setRate(1.0, next);
                step = 2;
            }
        });
    enqueueSignal(*disk.renderer, kRate, 0.0, 3.0, ramp);
    disk.synchronizer->setRate(1.0, 0.0);
    ASSERT_TRUE(disk.runUntil(2.5));
    const std::vector<float> out = disk.finish();
    const auto reports = disk.reports();

    const std::int64_t first = firstAbove(out, 0.01);
    ASSERT_GE(first, 0);
    ASSERT_EQ(reports.front().mediaTime, 0.0);
    const std::int64_t offset = first - reports.front().devicePosition;
    const AudioPlaybackReport* back = nullptr; // first 1× callback after the 2× stretch
    bool stretched = false;
    for (const auto& report : reports) {
        stretched = stretched || report.rate == 2.0;
        if (stretched && report.rate == 1.0) {
            back = &report;
            break;
        }
    }
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(timeOfRampValue(left(out, offset + back->devicePosition)), back->mediaTime, kFrame);
    // No silent stretch anywhere between the first frame and the end of the audio.
    const std::int64_t last = test::lastAbove(out, 0.01);
    std::int64_t silentRun = 0;
    for (std::int64_t i = first; i < last; ++i) {
        silentRun = std::abs(left(out, i)) < 0.01 ? silentRun + 1 : 0;
        ASSERT_LT(silentRun, kRate / 500) << "gap at media frame " << i - first;
    }
}

TEST(AudioRenderer, RateZeroStopsTheClockWhileTheDeviceKeepsRunningAndPlaysSilence) {
    // The clock as read on the audio thread at each running callback, beside the media time
    // that callback wrote.
    std::vector<std::pair<double, double>> readings(1 << 16);
    std::size_t readingCount = 0;
    DiskAudio disk(0, [&](const AudioPlaybackReport& report, RenderSynchronizer& clock) {
        if (readingCount < readings.size()) {
            readings[readingCount++] = {report.mediaTime, clock.currentTime()};
        }
    });
    enqueueSignal(*disk.renderer, kRate, 0.0, 2.0, [](double) { return 0.5f; });
    disk.synchronizer->setRate(0.0, 1.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (disk.renderer->playingFramePosition() < 8 * 1024 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(disk.renderer->playingFramePosition(), 8 * 1024); // the device runs on
    EXPECT_EQ(disk.synchronizer->currentTime(), 1.0);           // the clock does not
    disk.synchronizer->setRate(1.0, 1.0);
    ASSERT_TRUE(disk.runUntil(1.5));
    disk.synchronizer->setRate(0.0, 1.5);
    const double buffer = disk.renderer->deviceBufferFrames();
    const std::vector<float> out = disk.finish();

    // Nothing was heard while stopped, and playing started at 1.0.
    ASSERT_GE(firstAbove(out, 0.01), 8 * 1024);
    ASSERT_GT(readingCount, 4u);
    EXPECT_EQ(readings[0].first, 1.0);
    // The clock follows the device: it trails the audio being written by no more than the
    // device buffer, however fast this device runs compared with the wall clock.
    for (std::size_t i = 1; i < readingCount; ++i) {
        const auto [written, clock] = readings[i];
        if (written >= 1.5) {
            break; // the stop may land a callback or two later
        }
        ASSERT_LE(clock, written + 1e-9) << i;
        ASSERT_GE(clock, written - (buffer + 1) / kRate) << i;
    }
}

// While the clock stands still the renderer can stop the device's callbacks; resuming
// starts the new timeline with the first callback, so the sound picks up exactly where the
// clock was set, and the clock follows the device again.
TEST(AudioRenderer, SuspendedOutputMakesNoCallbacksAndResumesOnTheClock) {
    DiskAudio disk;
    enqueueSignal(*disk.renderer, kRate, 0.0, 3.0, ramp);
    disk.synchronizer->setRate(1.0, 0.0);
    ASSERT_TRUE(disk.runUntil(0.5));

    disk.synchronizer->setRate(0.0, 0.5);
    disk.renderer->suspendOutput();
    disk.renderer->suspendOutput(); // twice is harmless
    // A callback would report a device position again; flat out, the disk device would make
    // hundreds in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(disk.renderer->playingFramePosition(), -1);
    EXPECT_FALSE(disk.synchronizer->followsAudioDevice());
    EXPECT_EQ(disk.synchronizer->currentTime(), 0.5);
    const std::size_t reportsBefore = disk.reports().size();
    // The flat-out device may have played everything queued before the stop took hold.
    disk.renderer->flush();
    enqueueSignal(*disk.renderer, kRate, 0.9, 2.0, ramp);

    disk.renderer->resumeOutput();
    disk.synchronizer->setRate(1.0, 1.0);
    ASSERT_TRUE(disk.runUntil(1.5));
    disk.finish();

    expectResumedOnTheClock(disk.reports(), reportsBefore);
}

// A long suspension closes the device (by the renderer's time source); resuming opens it
// again at the same rate and buffer size, and the sound picks up exactly where the clock was
// set, as after a short suspension.
TEST(AudioRenderer, LongSuspensionClosesTheDeviceAndResumingReopensItOnTheClock) {
    std::atomic<std::int64_t> nowNs{0};
    DiskAudio disk(0, {}, [&nowNs](AudioRendererOptions& options) {
        options.closeSuspendedAfter = std::chrono::seconds(10);
        options.timeSource = [&nowNs] {
            return nowNs.load();
        };
    });
    enqueueSignal(*disk.renderer, kRate, 0.0, 3.0, ramp);
    disk.synchronizer->setRate(1.0, 0.0);
    ASSERT_TRUE(disk.runUntil(0.5));
    nowNs += 60'000'000'000;
    EXPECT_FALSE(disk.renderer->closeIdleOutput()) << "playing: the device stays";

    disk.synchronizer->setRate(0.0, 0.5);
    disk.renderer->suspendOutput();
    nowNs += 9'900'000'000;
    EXPECT_FALSE(disk.renderer->closeIdleOutput()) << "within the grace period";
    EXPECT_TRUE(disk.renderer->isDeviceOpen());
    nowNs += 200'000'000;
    EXPECT_TRUE(disk.renderer->closeIdleOutput());
    EXPECT_FALSE(disk.renderer->isDeviceOpen());
    EXPECT_TRUE(disk.renderer->hasOutput()) << "still an output, only closed for now";
    EXPECT_EQ(disk.synchronizer->currentTime(), 0.5);
    const std::size_t reportsBefore = disk.reports().size();
    disk.renderer->flush();
    enqueueSignal(*disk.renderer, kRate, 0.9, 2.0, ramp);

    disk.renderer->resumeOutput();
    ASSERT_TRUE(disk.renderer->isDeviceOpen());
    EXPECT_EQ(disk.renderer->deviceSampleRate(), kRate);
    disk.synchronizer->setRate(1.0, 1.0);
    ASSERT_TRUE(disk.runUntil(1.5));
    // The reopened device wrote a file of its own: what it played begins at media time 1.0.
    const std::vector<float> out = disk.finish();
    const std::int64_t start = firstAbove(out, 0.01);
    ASSERT_GE(start, 0);
    EXPECT_NEAR(timeOfRampValue(left(out, start)), 1.0, kFrame / 2);

    expectResumedOnTheClock(disk.reports(), reportsBefore);
}

// Nobody needs to ask: the renderer's own timer closes a device suspended past the grace
// period (here a short one on the steady clock).
TEST(AudioRenderer, TimerClosesASuspendedDeviceAfterTheGracePeriod) {
    DiskAudio disk(0, {}, [](AudioRendererOptions& options) {
        options.closeSuspendedAfter = std::chrono::milliseconds(20);
    });
    disk.synchronizer->setRate(1.0, 0.0);
    ASSERT_TRUE(disk.runUntil(0.2));
    disk.renderer->suspendOutput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (disk.renderer->isDeviceOpen() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(disk.renderer->isDeviceOpen());
    disk.renderer->resumeOutput();
    EXPECT_TRUE(disk.renderer->isDeviceOpen());
    disk.synchronizer->setRate(1.0, 0.2);
    EXPECT_TRUE(disk.runUntil(0.4));
}

// The audio thread must never wait on the allocator: once playing, the callback makes no
// C++ allocation, whether it copies queued audio or stretches it. (Counts operator new on
// SDL's audio thread; Rubber Band's own buffers are fixed after construction.)
TEST(AudioRenderer, AudioThreadDoesNotAllocateWhilePlaying) {
    for (double rate : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(rate);
        std::vector<std::size_t> allocations(1 << 16);
        std::size_t count = 0;
        DiskAudio disk(0, [&](const AudioPlaybackReport&, RenderSynchronizer&) {
            if (count < allocations.size()) {
                allocations[count++] = test::allocationsOnThisThread();
            }
        });
        enqueueSignal(*disk.renderer, kRate, 0.0, 3.0, tone(440));
        disk.synchronizer->setRate(rate, 0.0);
        ASSERT_TRUE(disk.runUntil(2.5));
        disk.finish();
        ASSERT_GT(count, 20u);
        // A few callbacks of warm-up (first use of the device's own file buffers), then none.
        EXPECT_EQ(allocations[count - 1], allocations[10]);
    }
}

TEST(AudioRenderer, FallsBackToAnotherDriverWhenTheRequestedOneIsMissing) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    auto synchronizer = std::make_shared<RenderSynchronizer>();
    AudioRenderer renderer(synchronizer);
    ASSERT_TRUE(renderer.hasOutput());
    EXPECT_FALSE(renderer.driverName().empty());
    EXPECT_NE(renderer.driverName(), "disk");
    EXPECT_GT(renderer.deviceSampleRate(), 0);
    synchronizer->setRate(1.0, 0.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (synchronizer->currentTime() <= 0.05 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(synchronizer->currentTime(), 0.05); // paced playback goes on
}

} // namespace
} // namespace orvanto
