// Switching the audio stream and the subtitles, embedded and external.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace orvanto {
namespace {

using namespace orvanto::test;
using Kind = PlaybackPhase::Kind;

// two-audio-second-default.mkv: 0 video, 1 AAC "Main", 2 AC-3 "Commentaire" (default).
TEST(EngineTracks, SwitchingTheAudioStreamRefillsFromTheCurrentTime) {
    // Starting at 1.0 rather than 0 lets the test tell a refill from the current time apart from a
    // restart at the beginning.
    EngineHarness h;
    const OpenedMedia opened = h.open("two-audio-second-default.mkv", 1.0);
    // The file's default flag picks stream 2, so selecting stream 1 below is a real change.
    ASSERT_EQ(opened.audioStream, 2);
    ASSERT_TRUE(h.preroll());
    // The decoder name shows which stream is really decoded, independently of the reported stream
    // index.
    EXPECT_EQ(h.lastSnapshot().stats.audioDecoder, "ac3");

    await(h.engine().selectAudioStream(1));
    auto d = h.diagnostics();
    EXPECT_EQ(d.audioStream, 1);
    EXPECT_TRUE(d.prerolling);    // re-sought…
    EXPECT_EQ(d.audioFloor, 1.0); // …to where it was
    EXPECT_EQ(h.lastSnapshot().audioStream, 1);
    EXPECT_EQ(h.lastSnapshot().stats.audioDecoder, "aac");
    // The switch leaves the engine prerolling, so it has to fill again before audioEnd says
    // anything about the new stream. Reaching 1.2 means at least 0.2 s of AAC is buffered past the
    // floor of 1.0.
    ASSERT_TRUE(h.preroll());
    EXPECT_GE(h.diagnostics().audioEnd, 1.2);
}

// Selecting the playing stream, a video stream or an index that does not exist must neither seek
// nor publish. The await still has to complete for each of them, so a rejected index is not an
// error to the caller.
TEST(EngineTracks, AudioSelectionsThatChangeNothing) {
    EngineHarness h;
    h.open("two-audio-second-default.mkv");
    ASSERT_TRUE(h.preroll());
    // The count is taken after preroll has settled. If it is unchanged at the end, none of the
    // four calls published a snapshot.
    const std::size_t snapshots = h.snapshotCount();
    for (int index : {2 /* already playing */, 0 /* video */, 99, -1}) {
        await(h.engine().selectAudioStream(index));
        const auto d = h.diagnostics();
        EXPECT_EQ(d.audioStream, 2) << index;
        EXPECT_FALSE(d.prerolling) << index; // no seek happened
    }
    EXPECT_EQ(h.snapshotCount(), snapshots);
}

TEST(EngineTracks, EmbeddedSubtitleSwitching) {
    EngineHarness h;
    h.open("subs-srt-ass-vtt.mkv", 0, true);
    // The file opens with subtitle stream 2 already selected, so the move to 3 replaces a live
    // selection.
    ASSERT_EQ(h.diagnostics().subtitleStream, 2);

    await(h.engine().selectSubtitles(SubtitleSelection::embedded(3)));
    auto d = h.diagnostics();
    EXPECT_EQ(d.subtitleStream, 3);
    // Cues of the previous stream must be gone at once, or its text could still appear under the
    // new selection. Nothing from stream 3 has been read yet, hence zero.
    EXPECT_EQ(d.embeddedCueCount, 0u);
    EXPECT_EQ(h.lastSnapshot().subtitle, SubtitleSelection::embedded(3));
    ASSERT_TRUE(h.pumpUntil([](const EngineDiagnostics& x) { return x.phase.is(Kind::ended); },
                            30000, 0.004));
    // A cue is shown for only part of the playback, so the whole snapshot history is searched
    // instead of the last snapshot.
    bool sawASS = false;
    for (const auto& s : h.snapshots()) {
        sawASS = sawASS || s.subtitleText == std::optional<std::string>("Bold start");
    }
    EXPECT_TRUE(sawASS);

    // Streams that are not subtitles, or do not exist, leave the selection as it is.
    const std::size_t snapshots = h.snapshotCount();
    for (int index : {0, 1, 5, 99, -1}) {
        await(h.engine().selectSubtitles(SubtitleSelection::embedded(index)));
        EXPECT_EQ(h.diagnostics().subtitleStream, 3) << index;
    }
    EXPECT_EQ(h.snapshotCount(), snapshots);

    await(h.engine().selectSubtitles(SubtitleSelection::off()));
    EXPECT_FALSE(h.diagnostics().subtitleStream);
    EXPECT_EQ(h.lastSnapshot().subtitle, SubtitleSelection::off());
    EXPECT_FALSE(h.lastSnapshot().subtitleText);
}

TEST(EngineTracks, ExternalSubtitleFiles) {
    EngineHarness h;
    h.open("gop2s-10s.mp4");
    // The baseline is taken before any subtitle call, so an equal count below proves that the
    // early selection published nothing.
    const std::size_t before = h.snapshotCount();
    // Nothing loaded yet: selecting an external file does nothing.
    await(h.engine().selectSubtitles(SubtitleSelection::external("subs.srt")));
    EXPECT_EQ(h.snapshotCount(), before);

    await(h.engine().loadExternalSubtitles(MediaUrl::fromPath(fixture("subs.srt"))));
    EXPECT_EQ(h.lastSnapshot().subtitle, SubtitleSelection::external("subs.srt"));
    // Loading selected the file by itself, so a seek into a cue is enough to show its text.
    await(h.engine().seek(0.6, true));
    EXPECT_EQ(h.lastSnapshot().subtitleText, std::optional<std::string>("Hello, world."));
    // Two cues are active at 2.2. Their texts are joined by a line break, the two-line cue first
    // and the overlapping one after it.
    await(h.engine().seek(2.2, true));
    EXPECT_EQ(h.lastSnapshot().subtitleText,
              std::optional<std::string>("Second cue\non two lines\nOverlapping cue"));

    // Files that yield no cues fail and keep the selection.
    struct Case {
        // An empty kind means that only the failure itself is checked, not which error it carries.
        const char* file;
        std::optional<PlaybackError::Kind> kind;
    } failures[] = {{"no-cues.vtt", PlaybackError::Kind::noPlayableStreams},
                    {"empty.srt", std::nullopt},
                    {"vobsub.idx", std::nullopt}};
    for (const auto& c : failures) {
        auto loading = h.engine().loadExternalSubtitles(MediaUrl::fromPath(fixture(c.file)));
        // The outcome is waited for and then inspected with peek(), because a failure is the
        // expected result here.
        ASSERT_TRUE(loading.waitFor(std::chrono::seconds(30)));
        EXPECT_FALSE(loading.peek()->ok()) << c.file;
        if (c.kind) {
            auto error = playbackErrorOf(loading);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), *c.kind);
            EXPECT_EQ(error->name(), c.file);
        }
        // Checked after each failure: a bad file must not replace or switch off the subtitles that
        // already work.
        EXPECT_EQ(h.lastSnapshot().subtitle, SubtitleSelection::external("subs.srt")) << c.file;
    }

    // Off, then back to the loaded file.
    await(h.engine().selectSubtitles(SubtitleSelection::off()));
    EXPECT_FALSE(h.lastSnapshot().subtitleText);
    // The file is selected by name without a second load, so switching subtitles off must keep its
    // cues in memory.
    await(h.engine().selectSubtitles(SubtitleSelection::external("subs.srt")));
    EXPECT_EQ(h.lastSnapshot().subtitle, SubtitleSelection::external("subs.srt"));
    EXPECT_TRUE(h.lastSnapshot().subtitleText);
}

} // namespace
} // namespace orvanto

namespace orvanto {
namespace {

using namespace orvanto::test;

TEST(EngineTracks, CloseDoesNotWaitBehindASubtitleLoad) {
    // A subtitle file just under the size limit takes seconds to read; Close, queued right
    // behind it, stops it: the load fails as cancelled and the close completes.
    TempDir dir;
    const auto big = dir / "big.srt";
    {
        // The inner braces close the stream before the engine opens the file, so everything
        // buffered is written out by then.
        std::ofstream out(big);
        std::string block;
        for (int i = 0; i < 1000; ++i) {
            block += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n" +
                     "A long enough line of subtitle text to fill the file\n\n";
        }
        // One block is about 88 KB, so the loop overshoots 45 MiB by less than that. Cue numbers
        // repeat from block to block.
        while (out.tellp() < static_cast<std::streamoff>(45 * 1024 * 1024)) {
            out << block;
        }
    }
    EngineHarness h;
    h.open("h264-aac.mp4");
    auto loading = h.engine().loadExternalSubtitles(MediaUrl::fromPath(big));
    // Both requests are issued before either is waited for. Waiting for the load first would let
    // it run to its end, and the close would have nothing to stop.
    auto closing = h.engine().close();
    const auto error = playbackErrorOf(loading);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), PlaybackError::Kind::cancelled);
    await(closing);
    EXPECT_TRUE(isPhase(h.lastSnapshot(), PlaybackPhase::Kind::idle));
}

} // namespace
} // namespace orvanto
