/*
 * Checks SubtitleTimeline on cues built in memory: which cues it keeps, in what order, and what
 * text it gives at a time. Small tables pin the edge cases. A large random timeline is then
 * compared with referenceText, a plain scan over all cues that states the lookup rule directly.
 */
#include "PlaybackCore/Subtitles/SubtitleTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace orvanto {
namespace {

// Comparisons with NaN are false, so such a time can neither be ordered nor lie within a cue. The
// name is found before the nan function of <cmath> because it sits in an inner namespace.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The lookup rule written the slow way: every cue with start <= t < end and t - start < 30,
// in timeline order.
std::optional<std::string> referenceText(const std::vector<SubtitleCue>& cues, double t) {
    // Stays empty until a cue matches, which keeps "nothing to show" apart from a text and lets
    // the first match go in without a leading line feed.
    std::optional<std::string> out;
    for (const auto& cue : cues) {
        if (cue.start <= t && t < cue.end && t - cue.start < 30) {
            out = out ? *out + "\n" + cue.text : cue.text;
        }
    }
    return out;
}

TEST(SubtitleTimeline, InsertKeepsStartOrderAndDropsInvalidAndDuplicateCues) {
    struct Case {
        const char* name;
        std::vector<SubtitleCue> inserted;
        std::vector<SubtitleCue> expected;
    };
    const Case cases[] = {
        {"same start and text, different end: first kept",
         {{1, 2, "a"}, {1, 5, "a"}},
         {{1, 2, "a"}}},
        {"same start, different text: both, in insertion order",
         {{1, 2, "b"}, {1, 2, "a"}},
         {{1, 2, "b"}, {1, 2, "a"}}},
        {"duplicate found behind other cues with the same start",
         {{1, 2, "a"}, {1, 2, "b"}, {1, 2, "c"}, {1, 3, "a"}},
         {{1, 2, "a"}, {1, 2, "b"}, {1, 2, "c"}}},
        {"same text, different start: both",
         {{1, 2, "a"}, {1.5, 2, "a"}},
         {{1, 2, "a"}, {1.5, 2, "a"}}},
        {"any input order is sorted by start",
         {{5, 6, "c"}, {1, 2, "a"}, {3, 4, "b"}, {0, 9, "z"}},
         {{0, 9, "z"}, {1, 2, "a"}, {3, 4, "b"}, {5, 6, "c"}}},
        {"later cue with an equal start goes after the earlier ones",
         {{3, 4, "x"}, {1, 2, "a"}, {3, 5, "y"}, {2, 3, "m"}},
         {{1, 2, "a"}, {2, 3, "m"}, {3, 4, "x"}, {3, 5, "y"}}},
        {"empty text, empty and inverted ranges, NaN times are dropped",
         {{5, 5, "a"}, {1, 2, ""}, {6, 5, "b"}, {nan, 2, "c"}, {1, nan, "d"}},
         {}},
    };
    for (const auto& c : cases) {
        SubtitleTimeline timeline;
        for (const auto& cue : c.inserted) {
            timeline.insert(cue);
        }
        EXPECT_EQ(timeline.cues(), c.expected) << c.name;
        // Building from the whole vector must give the same timeline as inserting the cues one by
        // one.
        EXPECT_EQ(SubtitleTimeline(c.inserted), timeline) << c.name;
    }
}

TEST(SubtitleTimeline, TextAtShowsOverlappingCuesWithExclusiveEndAndThirtySecondLimit) {
    // "Long" lasts 100 seconds but shows only while t - 50 < 30, so 79.9 still finds it and 80
    // does not, although its end is 150.
    const SubtitleTimeline timeline({{0, 10, "A"}, {2, 4, "B"}, {50, 150, "Long"}});
    struct Case {
        double t;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {-1, std::nullopt},   {0, "A"},
        {3, "A\nB"},          {4, "A"},
        {9.999, "A"},         {10, std::nullopt},
        {49.9, std::nullopt}, {50, "Long"},
        {79.9, "Long"},       {80, std::nullopt}, // 30 s after its start
        {120, std::nullopt},  {nan, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeline.text(c.t), c.expected) << "t = " << c.t;
    }
    EXPECT_EQ(SubtitleTimeline({{0, 100, "x"}}).text(29.9), "x");
    EXPECT_EQ(SubtitleTimeline({{0, 100, "x"}}).text(30), std::nullopt);
    EXPECT_EQ(SubtitleTimeline().text(0), std::nullopt);
}

TEST(SubtitleTimeline, TextAtJoinsInTimelineOrderForEqualStarts) {
    SubtitleTimeline timeline;
    // Inserted out of order on purpose: "first" moves to the front by its start of 1, while the
    // two cues starting at 5 keep their insertion order. At 7.5 "third" has ended, at 7.
    timeline.insert({5, 8, "second"});
    timeline.insert({1, 9, "first"});
    timeline.insert({5, 7, "third"});
    EXPECT_EQ(timeline.text(6), "first\nsecond\nthird");
    EXPECT_EQ(timeline.text(7.5), "first\nsecond");
}

TEST(SubtitleTimeline, LargeTimelineAgreesWithTheSlowRule) {
    // The fixed seed repeats the same cues and probes on each run with the same standard library.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> start(0, 20000);
    std::uniform_real_distribution<double> length(0.01, 60);
    std::vector<SubtitleCue> cues;
    for (int i = 0; i < 20000; ++i) {
        const double s = std::round(start(random) * 10) / 10; // many equal starts
        // Texts repeat every 500 cues, so two cues can share both start and text, and the timeline
        // then drops the later one. The checks below therefore use timeline.cues() and not `cues`.
        cues.push_back({s, s + length(random), "cue " + std::to_string(i % 500)});
    }
    const SubtitleTimeline timeline(cues);
    ASSERT_TRUE(std::is_sorted(timeline.cues().begin(), timeline.cues().end(),
                               [](const auto& a, const auto& b) { return a.start < b.start; }));
    // Reaches past both ends: no cue starts before 0, and the last can end no later than about
    // 20060.
    std::uniform_real_distribution<double> probe(-10, 20100);
    for (int i = 0; i < 3000; ++i) {
        // Every third probe falls exactly on a cue's start, which random values would rarely hit,
        // to test that the start is inclusive.
        const double t =
            i % 3 == 0 ? timeline.cues()[random() % timeline.cues().size()].start : probe(random);
        ASSERT_EQ(timeline.text(t), referenceText(timeline.cues(), t)) << "t = " << t;
    }
}

} // namespace
} // namespace orvanto
