// Statistics, publishing cadence, the time shown, renderer counts, frame capture through the
// engine, and damaged or cut files played to their end.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

namespace orvanto {
namespace {

using namespace orvanto::test;
using Kind = PlaybackPhase::Kind;

bool ended(const EngineDiagnostics& d) {
    return d.phase.is(Kind::ended);
}

std::pair<int, int> pngSize(const std::vector<std::uint8_t>& png) {
    if (png.size() < 24 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
        return {-1, -1};
    }
    auto be32 = [&](std::size_t at) {
        return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    };
    return {be32(16), be32(20)};
}

TEST(EngineStats, NothingChangedMeansNothingPublished) {
    EngineHarness h;
    h.open("h264-aac.mp4");
    ASSERT_TRUE(h.preroll());
    for (int i = 0; i < 200; ++i) {
        h.pump(); // fill the look-ahead
    }
    await(h.engine().setRate(1)); // publish what it is now
    const std::size_t settled = h.snapshotCount();
    for (int i = 0; i < 8; ++i) {
        h.pump();
        h.advance(0.12); // past the 100 ms cadence, within one statistics window
        await(h.engine().setRate(1));
    }
    EXPECT_EQ(h.snapshotCount(), settled);
    // A closed statistics window is news (the bit-rate history grows).
    h.advance(1.0);
    h.pump();
    EXPECT_EQ(h.snapshotCount(), settled + 1);
}

TEST(EngineStats, APlayingEnginePublishesAboutEveryTenthOfASecond) {
    EngineHarness h;
    h.open("gop2s-10s.mp4", 0, true);
    ASSERT_TRUE(h.preroll());
    const std::size_t before = h.snapshotCount();
    // One second of playing, pumped every 20 ms.
    for (int i = 0; i < 50; ++i) {
        h.advance(0.02);
        for (int j = 0; j < 4; ++j) {
            h.pump();
        }
    }
    const std::size_t published = h.snapshotCount() - before;
    EXPECT_GE(published, 9u);
    EXPECT_LE(published, 14u);
    const auto snapshots = h.snapshots();
    for (std::size_t i = 1; i < snapshots.size(); ++i) {
        EXPECT_NE(snapshots[i], snapshots[i - 1]) << i; // never the same twice in a row
    }
}

TEST(EngineStats, TimeIsClampedToTheDurationWhenThereIsOne) {
    EngineHarness h;
    h.open("h264-aac.mp4");
    const double duration = *h.lastSnapshot().duration;
    h.targets().synchronizer->setRate(0, 60.0);
    await(h.engine().setRate(1)); // publishes
    EXPECT_DOUBLE_EQ(h.lastSnapshot().time, duration);

    EngineHarness raw;
    raw.open("h264-elementary.h264");
    EXPECT_FALSE(raw.lastSnapshot().duration);
    raw.targets().synchronizer->setRate(0, 7.5);
    await(raw.engine().setRate(1));
    EXPECT_DOUBLE_EQ(raw.lastSnapshot().time, 7.5);
}

TEST(EngineStats, WindowsFillRatesBuffersAndRendererCounts) {
    EngineHarness h;
    h.open("gop2s-10s.mp4", 0, true);
    ASSERT_TRUE(h.preroll());
    for (int i = 0; i < 220; ++i) { // 2.2 s of playing, shown by a display every 10 ms
        h.advance(0.01);
        h.pump();
        h.pump();
        h.targets().displayLayer->copyDisplayedPicture();
    }
    const auto stats = h.lastSnapshot().stats;
    EXPECT_GT(stats.inputBitRate, 0);
    EXPECT_EQ(stats.inputBitRateHistory.size(), 2u);
    EXPECT_NEAR(stats.renderedFPS, 30, 3); // the second window: steady playing at 30 fps
    EXPECT_GT(stats.framesDecoded, 30);
    ASSERT_TRUE(stats.rendererFramesDisplayed);
    ASSERT_TRUE(stats.rendererFramesDropped);
    EXPECT_GT(*stats.rendererFramesDisplayed, 10);
    EXPECT_GT(stats.videoBufferSeconds, 0);
    EXPECT_GT(stats.audioBufferSeconds, 0.5);
    EXPECT_GT(stats.queuedPackets, 0);
    EXPECT_GT(stats.queuedBytes, 0);
    EXPECT_EQ(stats.decodeErrors, 0);
    EXPECT_GT(h.lastSnapshot().bufferedUntil, h.lastSnapshot().time);
}

TEST(EngineStats, CaptureIsThePictureOnScreenWithAspectAndRotation) {
    EngineHarness none;
    none.open("anamorphic-720x576.mp4");
    EXPECT_FALSE(await(none.engine().currentFramePNG())); // nothing shown yet

    struct Case {
        const char* file;
        std::pair<int, int> size;
    } cases[] = {
        {"anamorphic-720x576.mp4", {1024, 576}}, // SAR 64:45
        {"rotate-90.mp4", {240, 320}},           {"rotate-270.mp4", {240, 320}},
        {"rotate-180.mp4", {320, 240}},          {"h264-aac.mp4", {320, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EngineHarness h;
        h.open(c.file, 0.5);
        ASSERT_TRUE(h.preroll());
        auto png = await(h.engine().currentFramePNG());
        ASSERT_TRUE(png);
        EXPECT_EQ(pngSize(*png), c.size);
    }
}

TEST(EngineStats, DamagedAndCutFilesPlayToTheirEnd) {
    struct Case {
        const char* file;
        bool expectErrors;
    } cases[] = {
        {"damaged-payload.mkv", true},
        {"damaged.ts", false}, // the H.264 decoder conceals most of this damage
        {"truncated.mp4", false},
        {"truncated.mkv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EngineHarness h;
        h.open(c.file, 0, true);
        ASSERT_TRUE(h.pumpUntil(ended, 40000, 0.004));
        const auto last = h.lastSnapshot();
        EXPECT_TRUE(isPhase(last, Kind::ended));
        EXPECT_TRUE(last.stats.demuxFinished);
        EXPECT_GT(last.stats.framesDecoded, 10);
        if (c.expectErrors) {
            EXPECT_GT(last.stats.decodeErrors, 0);
        }
    }
}

// A cut file whose container lost its start time while its packets are stamped an hour in
// plays what is there and ends, instead of waiting an hour for the clock to reach them.
TEST(EngineStats, CutFileWithoutStartTimePlaysFromItsFirstPacket) {
    TempDir dir;
    const auto cut = orvanto::test::makeCutFileWithoutStartTime(dir / "hour offset.mkv");
    EngineHarness h;
    const OpenedMedia opened = await(h.engine().open(MediaUrl::fromPath(cut), 0, true));
    EXPECT_TRUE(opened.videoStream.has_value());
    ASSERT_TRUE(h.pumpUntil(ended, 2000, 0.004)); // eight seconds on the fake clock
    const auto last = h.lastSnapshot();
    EXPECT_GE(last.stats.framesDecoded, 1);
    EXPECT_LT(last.time, 5.0);
}

// A copy of a fixture with about one byte in 500 after the first 4 KB replaced, from a fixed
// random sequence.
std::filesystem::path corruptedCopy(const TempDir& dir, const std::string& name, unsigned seed) {
    std::ifstream in(fixture(name), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < bytes.size() / 500; ++i) {
        const std::size_t at = 4096 + random() % (bytes.size() - 4096);
        bytes[at] = static_cast<char>(random());
    }
    const auto path = dir / (std::to_string(seed) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(EngineStats, CorruptedTimestampsStillReachTheEnd) {
    // These copies decode to a few pictures or sounds stamped hours past the end of the file;
    // they are counted as damage instead of holding up decoding until the clock gets there.
    TempDir dir;
    struct Case {
        const char* file;
        unsigned seed;
    } cases[] = {{"start-offset-10s.ts", 1},
                 {"start-offset-10s.ts", 5},
                 {"mpeg2-mp2-interlaced.ts", 1},
                 {"vp9-opus.webm", 5},
                 {"gop2s-10s.mp4", 4},
                 // No duration to check the damage against: only the jump rule protects.
                 {"gop2s-10s-piped.mkv", 1},
                 {"gop2s-10s-piped.mkv", 4},
                 {"gop2s-10s-piped.mkv", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " seed " + std::to_string(c.seed));
        EngineHarness h;
        auto opening =
            h.engine().open(MediaUrl::fromPath(corruptedCopy(dir, c.file, c.seed)), 0, true);
        ASSERT_TRUE(opening.waitFor(std::chrono::seconds(30)));
        if (!opening.peek()->ok()) {
            continue; // damage in the header: a failed open is a fine outcome too
        }
        EXPECT_TRUE(h.pumpUntil(ended, 40000, 0.004));
        EXPECT_LT(h.diagnostics().clock, 60);
    }
}

} // namespace
} // namespace orvanto
