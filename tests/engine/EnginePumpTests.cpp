// The pump and the clock, driven step by step on a fake monotonic clock: every way the
// clock is set, preroll, buffering, late drops, look-ahead limits and the end.

#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace orvanto {
namespace {

using namespace orvanto::test;
using Kind = PlaybackPhase::Kind;

double clockOf(EngineHarness& h) {
    return h.targets().synchronizer->currentTime();
}
double rateOf(EngineHarness& h) {
    return h.targets().synchronizer->rate();
}

TEST(EnginePump, EveryWayTheClockIsSet) {
    EngineHarness h;
    h.open("h264-aac.mp4");
    // Open without a start position: rate 0 at zero.
    EXPECT_EQ(rateOf(h), 0);
    EXPECT_EQ(clockOf(h), 0);

    // Preroll end while paused leaves the clock stopped.
    ASSERT_TRUE(h.preroll());
    EXPECT_EQ(rateOf(h), 0);

    // Play from paused (not prerolling): userRate at the current time.
    await(h.engine().play());
    EXPECT_EQ(rateOf(h), 1);
    h.advance(0.1);
    EXPECT_NEAR(clockOf(h), 0.1, 1e-6);

    // setRate while playing: the new rate at the current time.
    await(h.engine().setRate(2));
    EXPECT_EQ(rateOf(h), 2);
    EXPECT_NEAR(clockOf(h), 0.1, 1e-6);
    h.advance(0.1);
    EXPECT_NEAR(clockOf(h), 0.3, 1e-6);

    // Pause: rate 0 at the current time; the clock stands still.
    await(h.engine().pause());
    EXPECT_EQ(rateOf(h), 0);
    h.advance(1);
    EXPECT_NEAR(clockOf(h), 0.3, 1e-6);
    await(h.engine().play());
    EXPECT_EQ(rateOf(h), 2);

    // Underrun: the sound ran out under the clock → rate 0 at now, buffering.
    await(h.engine().setRate(1));
    h.advance(3);
    const double now = clockOf(h);
    h.pump();
    EXPECT_EQ(rateOf(h), 0);
    auto d = h.diagnostics();
    EXPECT_TRUE(d.isBuffering);
    EXPECT_TRUE(d.prerolling);
    EXPECT_NEAR(clockOf(h), now, 1e-4);
    EXPECT_TRUE(h.lastSnapshot().isBuffering);
}

TEST(EnginePump, BufferingEndsOnceHalfASecondOfSoundIsReady) {
    EngineHarness h;
    h.open("gop2s-10s.mp4", 0, true);
    ASSERT_TRUE(h.preroll());
    h.advance(2.5); // far past everything decoded
    h.pump();
    ASSERT_TRUE(h.diagnostics().isBuffering);
    // Step by step: the clock restarts on the first step where 0.5 s of sound is ready.
    for (int i = 0; i < 2000; ++i) {
        const auto before = h.diagnostics();
        h.pump();
        const auto after = h.diagnostics();
        if (!after.prerolling) {
            EXPECT_GE(after.audioEnd - after.clock, 0.5);
            EXPECT_FALSE(after.isBuffering);
            EXPECT_EQ(rateOf(h), 1);
            return;
        }
        EXPECT_LT(before.audioEnd - before.clock, 0.5);
    }
    FAIL() << "buffering never ended";
}

TEST(EnginePump, AudioOnlyPrerollWaitsForTwoTenthsOfASecond) {
    EngineHarness h;
    h.open("sine-440.wav", 0, true);
    for (int i = 0; i < 500; ++i) {
        h.pump();
        const auto d = h.diagnostics();
        if (!d.prerolling) {
            EXPECT_GE(d.audioEnd, 0.2);
            EXPECT_EQ(rateOf(h), 1);
            return;
        }
        EXPECT_LT(d.audioEnd, 0.2);
        EXPECT_EQ(rateOf(h), 0);
    }
    FAIL() << "preroll never ended";
}

TEST(EnginePump, AudioOnlyEndsWhenTheClockReachesTheLastSound) {
    EngineHarness h;
    h.open("sine-440.wav", 0, true);
    ASSERT_TRUE(
        h.pumpUntil([](const EngineDiagnostics& d) { return d.audioFinished; }, 20000, 0.002));
    auto d = h.diagnostics();
    ASSERT_TRUE(d.phase.is(Kind::playing));
    // Not yet: the clock is still short of the end of the sound.
    h.targets().synchronizer->setRate(1, d.audioEnd - 0.1);
    h.pump();
    EXPECT_TRUE(h.diagnostics().phase.is(Kind::playing));
    // Within 0.02 s of it: ended, clock stopped where it was.
    h.targets().synchronizer->setRate(1, d.audioEnd - 0.015);
    h.pump();
    d = h.diagnostics();
    EXPECT_TRUE(d.phase.is(Kind::ended));
    EXPECT_EQ(rateOf(h), 0);
    const auto last = h.lastSnapshot();
    EXPECT_TRUE(isPhase(last, Kind::ended));
    EXPECT_TRUE(last.stats.demuxFinished);
    EXPECT_NEAR(last.time, d.audioEnd - 0.015, 0.01);
}

TEST(EnginePump, VideoOnlyStartsWithTheFirstPictureAndUnderrunsAQuarterSecondLate) {
    EngineHarness h;
    h.open("h264-fullrange.mp4", 0, true);
    for (int i = 0; i < 500 && h.diagnostics().prerolling; ++i) {
        h.pump();
    }
    auto d = h.diagnostics();
    ASSERT_FALSE(d.prerolling);
    EXPECT_TRUE(d.hasVideoSinceSeek);
    EXPECT_EQ(d.recentFrameTimes.size(), 1u); // started on the very first picture
    EXPECT_EQ(rateOf(h), 1);

    // Fill the look-ahead, then let the clock run past the newest picture.
    h.pumpUntil([](const EngineDiagnostics& x) { return x.videoEnd - x.clock >= 0.3; });
    d = h.diagnostics();
    h.advance(d.videoEnd - d.clock + 0.2); // 0.2 s late: not yet an underrun
    h.pump();
    EXPECT_FALSE(h.diagnostics().isBuffering);
    h.advance(0.1); // now more than 0.25 s late
    h.pump();
    d = h.diagnostics();
    EXPECT_TRUE(d.isBuffering);
    EXPECT_EQ(rateOf(h), 0);
}

// A frame-threaded decoder shows its first picture at once and then needs a while before
// the next ones come: the clock starts only once it keeps up, so no picture is dropped late.
TEST(EnginePump, ClockWaitsWhileTheVideoDecoderWarmsUp) {
    EngineHarness h;
    h.open("h264-fullrange.mp4", 0, true);
    ASSERT_TRUE(h.pumpUntil([](const EngineDiagnostics& d) { return d.hasVideoSinceSeek; }));
    if (!h.diagnostics().videoWarmingUp) {
        GTEST_SKIP() << "the decoder is not frame-threaded on this machine";
    }
    int warmSteps = 0;
    while (h.diagnostics().videoWarmingUp && warmSteps++ < 500) {
        auto d = h.diagnostics();
        EXPECT_TRUE(d.prerolling);
        EXPECT_EQ(rateOf(h), 0);
        EXPECT_EQ(d.recentFrameTimes.size(), 1u);
        h.pump();
        h.advance(0.01); // time passes; the held clock must not
    }
    ASSERT_TRUE(h.preroll());
    EXPECT_EQ(rateOf(h), 1);
    EXPECT_EQ(h.diagnostics().recentFrameTimes.front(), 0.0);
    h.pumpUntil([](const EngineDiagnostics& d) { return d.clock > 0.5; }, 5000, 0.004);
    EXPECT_EQ(h.lastSnapshot().stats.framesDroppedLate, 0);
}

TEST(EnginePump, LatePicturesAreDroppedOnlyWhilePlaying) {
    // Paused with the clock moved ahead: late pictures are still shown.
    EngineHarness paused;
    paused.open("h264-fullrange.mp4");
    ASSERT_TRUE(paused.preroll());
    paused.targets().synchronizer->setRate(0, 1.0);
    paused.pumpUntil([](const EngineDiagnostics& d) { return d.videoEnd > 1.0; });
    EXPECT_EQ(paused.lastSnapshot().stats.framesDroppedLate, 0);
    await(paused.engine().setRate(1)); // publishes
    EXPECT_EQ(paused.lastSnapshot().stats.framesDroppedLate, 0);

    // Playing: pictures ending more than 20 ms behind the clock are counted and dropped.
    EngineHarness playing;
    playing.open("h264-fullrange.mp4", 0, true);
    ASSERT_TRUE(playing.preroll());
    playing.advance(0.2);
    for (int i = 0; i < 20; ++i) {
        playing.pump();
    }
    await(playing.engine().setRate(1));
    const auto stats = playing.lastSnapshot().stats;
    EXPECT_GT(stats.framesDroppedLate, 0);
    EXPECT_GT(stats.framesDecoded, stats.framesDroppedLate);
}

TEST(EnginePump, PausedDecodingStopsAtTheLookAheadAndReadingAtTheQueueLimits) {
    struct Case {
        const char* file;
        double pictureAhead; // seconds of pictures decoded ahead while paused
    } cases[] = {
        {"h264-aac.mp4", 10.0 / 30}, // 30 fps: ten frames
        {"film-23.976.mkv", 0.35},   // 23.976 fps: capped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EngineHarness h;
        h.open(c.file);
        ASSERT_TRUE(h.preroll());
        // Paused: the pump decodes ahead and then runs out of work.
        int idle = 0;
        for (int i = 0; i < 3000 && idle < 5; ++i) {
            idle = h.pump() ? 0 : idle + 1;
        }
        ASSERT_EQ(idle, 5) << "the pump never ran out of work";
        const auto d = h.diagnostics();
        ASSERT_TRUE(d.nominalFrameDuration);
        EXPECT_GE(d.videoEnd - d.clock, c.pictureAhead - 1e-6);
        EXPECT_LT(d.videoEnd - d.clock, c.pictureAhead + *d.nominalFrameDuration + 1e-6);
        EXPECT_GE(d.audioEnd - d.clock, 1.0);
        EXPECT_LT(d.audioEnd - d.clock, 1.2);
        // Reading stopped because the sound queue is full (the picture queue fills beyond its
        // own limit while sound is still short) or the whole file was read.
        EXPECT_TRUE(d.audioQueuePackets >= 48u || d.demuxFinished) << d.audioQueuePackets;
    }
}

TEST(EnginePump, PlaysAVideoToItsEndAndStops) {
    EngineHarness h;
    h.open("h264-aac.mp4", 0, true);
    ASSERT_TRUE(h.pumpUntil([](const EngineDiagnostics& d) { return d.phase.is(Kind::ended); },
                            20000, 0.004));
    const auto last = h.lastSnapshot();
    EXPECT_TRUE(isPhase(last, Kind::ended));
    ASSERT_TRUE(last.duration);
    EXPECT_NEAR(last.time, *last.duration, 0.1);
    EXPECT_EQ(rateOf(h), 0);
    EXPECT_GT(last.stats.framesDecoded, 80);
    EXPECT_EQ(h.pump(), false);

    // Play at the end restarts from 0 and plays.
    await(h.engine().play());
    auto d = h.diagnostics();
    EXPECT_TRUE(d.phase.is(Kind::playing));
    EXPECT_EQ(d.clock, 0);
    EXPECT_TRUE(d.prerolling);
    ASSERT_TRUE(h.preroll());
    EXPECT_EQ(rateOf(h), 1);
}

TEST(EnginePump, InterruptionEndsTheInput) {
    EngineHarness h;
    h.open("gop2s-10s.mp4", 0, true);
    ASSERT_TRUE(h.preroll());
    h.engine().interruptIO();
    ASSERT_TRUE(h.pumpUntil([](const EngineDiagnostics& d) { return d.phase.is(Kind::ended); },
                            20000, 0.004));
    EXPECT_LT(h.lastSnapshot().time, 5); // ended early, at what had been read
}

TEST(EnginePump, SoundEndingLongBeforeThePictureDoesNotStallAtTheByteBudget) {
    TempDir dir;
    // One second of sound, eight of picture at about 1 MB/s, read with a 1 MiB budget: past
    // the sound's end the picture packets fill the budget and no sound ever comes.
    const auto path = makeMedia(dir / "short-sound.mkv",
                                "-f lavfi -i testsrc2=duration=8:size=640x480:rate=30 "
                                "-f lavfi -i sine=duration=1 -c:v mjpeg -q:v 2 -c:a aac");
    ASSERT_TRUE(std::filesystem::exists(path));
    EngineHarness h(EngineHarness::Mode::deterministic, {}, 1 << 20);
    await(h.engine().open(MediaUrl::fromPath(path), 0, true));
    auto ended = [](const EngineDiagnostics& d) {
        return d.phase.is(Kind::ended);
    };
    ASSERT_TRUE(h.pumpUntil(ended, 40000, 0.004));
    EXPECT_NEAR(h.lastSnapshot().time, 8, 0.1);

    // A seek into the part without sound prerolls on the picture alone.
    await(h.engine().seek(5, true));
    await(h.engine().play());
    ASSERT_TRUE(h.preroll());
    ASSERT_TRUE(h.pumpUntil(ended, 40000, 0.004));
}

TEST(EnginePump, RepeatedSubtitlePacketsAddNoCues) {
    EngineHarness h;
    h.open("subs-srt-ass-vtt.mkv", 0, true);
    auto ended = [](const EngineDiagnostics& d) {
        return d.phase.is(Kind::ended);
    };
    ASSERT_TRUE(h.pumpUntil(ended, 30000, 0.004));
    const std::size_t cues = h.diagnostics().embeddedCueCount;
    EXPECT_EQ(cues, 4u); // the cues of subs.srt
    // Reading the file again from the start brings the same packets again.
    await(h.engine().seek(0, true));
    await(h.engine().play());
    ASSERT_TRUE(h.pumpUntil(ended, 30000, 0.004));
    EXPECT_EQ(h.diagnostics().embeddedCueCount, cues);
}

} // namespace
} // namespace orvanto
