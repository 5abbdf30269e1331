/*
 * The tests check plain values of the playback state: the rule for which positions are worth
 * remembering, the defaults and equality of a snapshot with its statistics, and the equality and
 * hash of a subtitle choice. Nothing here plays media. Each test builds values and compares them,
 * with attention to edges such as absent against zero, infinite or NaN times, and empty text.
 */
#include "PlaybackCore/State/PlaybackSnapshot.h"
#include "PlaybackCore/State/ResumePolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace orvanto {
namespace {

TEST(ResumePolicy, ShouldRemember) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double position;
        std::optional<double> duration;
        bool expected;
    };
    // The rows describe a window: the position must be at least 10 and, when the duration is
    // known, below duration - 15. For 3600 s the upper edge is 3585. For 30 s only 10 up to 15
    // remains, and for 20 s the edge is 5, below the minimum, so nothing qualifies.
    const Case cases[] = {
        {9.99, 3600, false},      // before the minimum
        {10, std::nullopt, true}, // exactly the minimum counts
        {10, 3600, true},
        {3585, 3600, false}, // exactly duration - 15 does not count
        {3584.9, 3600, true},
        {600, 0, true}, // non-positive duration is treated as unknown
        {600, -5, true},
        {600, inf, true}, // non-finite duration is treated as unknown
        {600, nan, true},
        {inf, 3600, false}, // non-finite position
        {-inf, std::nullopt, false},
        {nan, std::nullopt, false},
        {-20, std::nullopt, false},
        {10, 20, false}, // a 20-second file is never remembered
        {12, 20, false},
        {10, 30, true}, // a 30-second file: 10 s up to but not including 15 s
        {14.999, 30, true},
        {15, 30, false},
    };
    // The rows have no names, so a failure prints both inputs to identify the row.
    for (const auto& c : cases) {
        EXPECT_EQ(ResumePolicy::shouldRemember(c.position, c.duration), c.expected)
            << "position " << c.position << " duration "
            << (c.duration ? std::to_string(*c.duration) : "absent");
    }
}

TEST(PlaybackSnapshot, FreshValuesHoldTheDefaults) {
    PlaybackSnapshot snapshot;
    EXPECT_EQ(snapshot.phase, PlaybackPhase::idle());
    EXPECT_EQ(snapshot.rate, 1.0f);
    EXPECT_EQ(snapshot.subtitle, SubtitleSelection::off());
    EXPECT_EQ(snapshot.time, 0);
    EXPECT_FALSE(snapshot.duration);
    EXPECT_FALSE(snapshot.subtitleText);
    EXPECT_FALSE(snapshot.audioStream);
    EXPECT_FALSE(snapshot.isBuffering);

    PlaybackStats stats;
    EXPECT_FALSE(stats.rendererFramesDisplayed);
    EXPECT_FALSE(stats.rendererFramesDropped);
    EXPECT_TRUE(stats.inputBitRateHistory.empty());
    EXPECT_FALSE(stats.videoDecoder);
    // The statistics inside a new snapshot must equal separately built ones, which extends the
    // checks above to them.
    EXPECT_EQ(snapshot.stats, stats);
}

TEST(PlaybackSnapshot, ComparesEveryField) {
    const PlaybackSnapshot base;
    // Changes one field in a copy of the base and reports whether equality notices, so a field
    // left out of the comparison shows up as its own failed line.
    auto differs = [&](auto change) {
        PlaybackSnapshot other = base;
        change(other);
        return !(other == base);
    };
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.phase = PlaybackPhase::paused(); }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.time = 1; }));
    // Zero is used on purpose: a duration of 0 must differ from an absent one. The empty subtitle
    // text, audio stream 0 and 0 dropped frames below test the same distinction.
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.duration = 0; }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.bufferedUntil = 2; }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.rate = 2; }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.isBuffering = true; }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.subtitleText = ""; }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.audioStream = 0; }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.subtitle = SubtitleSelection::embedded(0); }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.stats.inputBitRateHistory.push_back(0); }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.stats.rendererFramesDropped = 0; }));
    EXPECT_TRUE(differs([](PlaybackSnapshot& s) { s.stats.demuxFinished = true; }));
    // The control case: with no change the copy must be equal, or a comparison that always says
    // "different" would pass every line above.
    EXPECT_FALSE(differs([](PlaybackSnapshot&) {}));
}

TEST(SubtitleSelection, EqualityAndHashUseCaseAndPayload) {
    // No two entries may be equal, because the loops and the set size rely on that. The index 0
    // and the empty name check that the kind counts even when the payload is empty or zero.
    const SubtitleSelection values[] = {
        SubtitleSelection::off(),
        SubtitleSelection::embedded(0),
        SubtitleSelection::embedded(3),
        SubtitleSelection::external(""),
        SubtitleSelection::external("movie.srt"),
        SubtitleSelection::external("other.srt"),
    };
    for (const auto& a : values) {
        for (const auto& b : values) {
            // Comparing addresses gives the expected answer: a value equals only itself in the
            // list, over all 36 pairs.
            EXPECT_EQ(a == b, &a == &b) << toString(a) << " vs " << toString(b);
        }
    }
    std::unordered_set<SubtitleSelection> set(std::begin(values), std::end(values));
    EXPECT_EQ(set.size(), std::size(values));
    EXPECT_TRUE(set.contains(SubtitleSelection::embedded(3)));
    EXPECT_TRUE(set.contains(SubtitleSelection::external("movie.srt")));
    EXPECT_FALSE(set.contains(SubtitleSelection::embedded(4)));
    // The two values are built separately, so the hash must depend on the content and not on the
    // object.
    EXPECT_EQ(std::hash<SubtitleSelection>()(SubtitleSelection::external("a")),
              std::hash<SubtitleSelection>()(SubtitleSelection::external("a")));
    EXPECT_EQ(SubtitleSelection(), SubtitleSelection::off());
}

} // namespace
} // namespace orvanto
