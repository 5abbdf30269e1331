// Seeking (clamping, fast and precise pictures), frame stepping, rate, volume and requests
// made in phases where they do nothing.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanto {
namespace {

using namespace orvanto::test;
using Kind = PlaybackPhase::Kind;

// Sends one request at a time to an engine pumped by hand, waits for it to complete, then compares
// the synchronizer's clock, the last snapshot and the diagnostics. A seek completes before its
// pictures are decoded, so tests that need the decoded result call preroll or pumpUntil
// afterwards, and the stepping tests also settle the engine first. Expected times follow from the
// fixture's frame rate and key frame spacing.
constexpr double frame = 1.0 / 30; // gop2s-10s.mp4: 30 fps, key frames every 2 s

// Reads the synchronizer directly, so the value doesn't depend on a snapshot having been
// published.
double clockOf(EngineHarness& h) {
    return h.targets().synchronizer->currentTime();
}

// Pumps a paused engine until it has nothing left to do.
void settle(EngineHarness& h) {
    // Counts pumps in a row that report no work; a single busy one resets the count, so one quiet
    // pump isn't taken for the end. The cap of 5000 stops the loop if the engine never goes quiet,
    // and the caller isn't told.
    int idle = 0;
    for (int i = 0; i < 5000 && idle < 3; ++i) {
        idle = h.pump() ? 0 : idle + 1;
    }
}

TEST(EngineSeek, TargetsAreClampedToTheFile) {
    EngineHarness h;
    h.open("gop2s-10s.mp4");
    const double duration = *h.lastSnapshot().duration;
    struct Case {
        double to;
        double expected;
    } cases[] = {{100, duration}, {-5, 0}, {std::nan(""), 0}, {4.25, 4.25}};
    for (const auto& c : cases) {
        await(h.engine().seek(c.to, true));
        EXPECT_DOUBLE_EQ(clockOf(h), c.expected) << c.to;
        EXPECT_DOUBLE_EQ(h.lastSnapshot().time, c.expected) << c.to;
        // The seek has completed but its preroll is still open: completion means the clock and the
        // snapshot have moved, not that a picture is ready.
        EXPECT_TRUE(h.diagnostics().prerolling);
    }
}

// With key frames every 2 s, a fast seek to 3.01 starts at 2.0. A precise one discards pictures up
// to the one covering the target, which is stamped 3.0 and lasts until 3.033.
TEST(EngineSeek, FastSeekShowsTheKeyFramePreciseSeekThePictureAtTheTarget) {
    struct Case {
        bool precise;
        double firstPicture;
    } cases[] = {{false, 2.0}, {true, 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precise ? "precise" : "fast");
        EngineHarness h;
        h.open("gop2s-10s.mp4");
        await(h.engine().seek(3.01, c.precise));
        const auto d = h.diagnostics();
        // Only a precise seek sets a floor for video; a fast one has to let the earlier key frame
        // through.
        EXPECT_EQ(d.videoFloor.has_value(), c.precise);
        EXPECT_EQ(d.audioFloor, 3.01); // sound before the target is always discarded
        // The first picture handed over after the seek.
        ASSERT_TRUE(h.pumpUntil([](const EngineDiagnostics& x) { return x.hasVideoSinceSeek; }));
        const auto first = h.diagnostics();
        // Pumping stopped at the first picture, so the list holds just that one and can't hide an
        // earlier picture that slipped past the floor.
        ASSERT_EQ(first.recentFrameTimes.size(), 1u);
        EXPECT_NEAR(first.recentFrameTimes.front(), c.firstPicture, 1e-3);
        // The display shows that picture at the target.
        auto shown = h.targets().displayLayer->copyDisplayedPicture();
        ASSERT_TRUE(shown);
        // The picture keeps its own timestamp: after a fast seek the one stamped 2.0 is shown
        // while the clock stands at 3.01.
        EXPECT_NEAR(shown->presentationTime.seconds(), c.firstPicture, 1e-3);
        ASSERT_TRUE(h.preroll());
        const auto after = h.diagnostics();
        EXPECT_FALSE(after.videoFloor); // floors end with the preroll
        EXPECT_FALSE(after.audioFloor);
        EXPECT_GE(after.audioEnd, 3.01 + 0.2);
        // The engine is paused, so prerolling fills the buffers without moving the clock.
        EXPECT_DOUBLE_EQ(clockOf(h), 3.01);
    }
}

TEST(EngineSeek, SeekingAtTheEndReturnsToPaused) {
    EngineHarness h;
    h.open("h264-aac.mp4", 0, true);
    ASSERT_TRUE(h.pumpUntil([](const EngineDiagnostics& d) { return d.phase.is(Kind::ended); },
                            20000, 0.004));
    // The file was opened to play, yet a seek from the ended phase doesn't resume playing.
    await(h.engine().seek(1, false));
    EXPECT_TRUE(isPhase(h.lastSnapshot(), Kind::paused));
}

TEST(EngineSeek, StepsForwardToTheNextPictureAndBackToThePreviousOne) {
    EngineHarness h;
    h.open("gop2s-10s.mp4", 1.0);
    ASSERT_TRUE(h.preroll());
    // Lets the paused engine finish its decoding first, so the steps start from a steady state.
    settle(h);

    await(h.engine().stepFrame(true));
    EXPECT_NEAR(clockOf(h), 1.0 + frame, 1e-4);
    EXPECT_EQ(h.targets().synchronizer->rate(), 0);
    await(h.engine().stepFrame(true));
    EXPECT_NEAR(clockOf(h), 1.0 + 2 * frame, 1e-4);

    // Backward: a precise seek half a frame before the picture on screen.
    await(h.engine().stepFrame(false));
    // From 1.0667 this lands on 1.05, midway through the picture that runs from 1.0333 to 1.0667.
    // Aiming at the middle keeps rounding from choosing a neighbour.
    EXPECT_NEAR(clockOf(h), 1.0 + 2 * frame - frame / 2, 1e-4);
    ASSERT_TRUE(h.preroll());
    EXPECT_NEAR(h.diagnostics().recentFrameTimes.front(), 1.0 + frame, 1e-3);
}

TEST(EngineSeek, StepEdges) {
    // Backward at 0 stays at 0.
    EngineHarness start;
    start.open("gop2s-10s.mp4");
    ASSERT_TRUE(start.preroll());
    await(start.engine().stepFrame(false));
    // Half a frame before 0 would be negative, so the seek target is clamped.
    EXPECT_EQ(clockOf(start), 0);

    // Forward at the last picture: one frame duration past it.
    EngineHarness end;
    end.open("gop2s-10s.mp4", 9.99);
    ASSERT_TRUE(end.preroll());
    settle(end);
    const auto d = end.diagnostics();
    ASSERT_FALSE(d.recentFrameTimes.empty());
    const double last = d.recentFrameTimes.back();
    // The last picture at or before 9.99 is 299 / 30 = 9.9667. No later one exists to take a time
    // from, so the step adds the frame's duration and reaches about 10.0.
    EXPECT_LE(last, 9.99);
    await(end.engine().stepFrame(true));
    EXPECT_NEAR(clockOf(end), last + frame, 1e-3);

    // While playing nothing happens.
    EngineHarness playing;
    playing.open("gop2s-10s.mp4", 0, true);
    ASSERT_TRUE(playing.preroll());
    playing.advance(0.5);
    const double before = clockOf(playing);
    const std::size_t snapshots = playing.snapshotCount();
    await(playing.engine().stepFrame(true));
    await(playing.engine().stepFrame(false));
    EXPECT_EQ(playing.targets().synchronizer->rate(), 1);
    EXPECT_FALSE(playing.diagnostics().prerolling);
    EXPECT_GE(clockOf(playing), before);
    // An ignored step publishes no snapshot either.
    EXPECT_EQ(playing.snapshotCount(), snapshots);

    // Without video nothing happens.
    EngineHarness sound;
    sound.open("sine-440.wav");
    ASSERT_TRUE(sound.preroll());
    await(sound.engine().stepFrame(true));
    EXPECT_EQ(clockOf(sound), 0);
}

// While paused, a new rate shows in the snapshot but the synchronizer stays at 0; play then
// applies the stored 0.25. While playing, a change reaches the synchronizer at once.
TEST(EngineSeek, RateIsClampedAndAppliedOnlyWhileRunning) {
    EngineHarness h;
    h.open("h264-aac.mp4");
    ASSERT_TRUE(h.preroll());
    await(h.engine().setRate(8));
    EXPECT_FLOAT_EQ(h.lastSnapshot().rate, 4.0f);
    await(h.engine().setRate(0.1f));
    EXPECT_FLOAT_EQ(h.lastSnapshot().rate, 0.25f);
    EXPECT_EQ(h.targets().synchronizer->rate(), 0); // paused: only stored
    await(h.engine().play());
    EXPECT_DOUBLE_EQ(h.targets().synchronizer->rate(), 0.25);
    await(h.engine().setRate(1.5f));
    EXPECT_DOUBLE_EQ(h.targets().synchronizer->rate(), 1.5);
}

TEST(EngineSeek, VolumeIsClampedAndPublishesNothing) {
    EngineHarness h;
    h.open("h264-aac.mp4");
    const std::size_t snapshots = h.snapshotCount();
    await(h.engine().setVolume(1.5f, false));
    EXPECT_FLOAT_EQ(h.targets().audioRenderer->volume(), 1.0f);
    EXPECT_FALSE(h.targets().audioRenderer->isMuted());
    // The mute flag is set independently of the level, so both are checked after each call.
    await(h.engine().setVolume(-1, true));
    EXPECT_FLOAT_EQ(h.targets().audioRenderer->volume(), 0.0f);
    EXPECT_TRUE(h.targets().audioRenderer->isMuted());
    EXPECT_EQ(h.snapshotCount(), snapshots);
}

// With no file open, every request still completes, or await would not return, but the phase,
// clock and snapshot count stay as they were.
TEST(EngineSeek, TransportRequestsBeforeAnyFileDoNothing) {
    EngineHarness h;
    await(h.engine().seek(5, true));
    await(h.engine().play());
    await(h.engine().pause());
    await(h.engine().togglePlayPause());
    await(h.engine().stepFrame(true));
    await(h.engine().selectAudioStream(1));
    await(h.engine().selectSubtitles(SubtitleSelection::external("x.srt")));
    await(h.engine().selectSubtitles(SubtitleSelection::embedded(2)));
    EXPECT_EQ(h.snapshotCount(), 0u);
    EXPECT_TRUE(h.diagnostics().phase.is(Kind::idle));
    EXPECT_EQ(clockOf(h), 0);
    EXPECT_FALSE(await(h.engine().currentFramePNG()));
}

TEST(EngineSeek, TogglePlayPauseAlternates) {
    EngineHarness h;
    h.open("h264-aac.mp4");
    await(h.engine().togglePlayPause());
    EXPECT_TRUE(isPhase(h.lastSnapshot(), Kind::playing));
    await(h.engine().togglePlayPause());
    EXPECT_TRUE(isPhase(h.lastSnapshot(), Kind::paused));
    // The preroll was never waited for, so this also checks that pausing early doesn't leave the
    // snapshot marked as buffering.
    EXPECT_FALSE(h.lastSnapshot().isBuffering);
}

} // namespace
} // namespace orvanto
