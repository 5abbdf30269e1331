// Timestamp jumps: a new timeline is accepted once a few items agree on it, a lone damaged
// timestamp is discarded, with and without a duration stated by the file.

#include "EngineHarness.h"
#include "PlaybackCore/Engine/TimelineGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanto {
namespace {

using namespace orvanto::test;
using Kind = PlaybackPhase::Kind;

// Feeds items (start times, each lasting 0.1 s) through a guard starting at 0; returns the
// starts handed over and the number discarded.
std::pair<std::vector<double>, int> judge(const std::vector<double>& starts,
                                          std::optional<double> duration, bool finish = true) {
    // The item type is double so that each item can be its own start time, which makes the handed
    // list directly comparable with the starts fed in.
    TimelineGuard<double> guard;
    guard.reset(0);
    std::vector<double> handed;
    int discarded = 0;
    for (double start : starts) {
        // One call may hand over several items: those held back earlier come out together once the
        // jump they belong to is accepted.
        auto admitted = guard.admit(start, start, start + 0.1, duration);
        handed.insert(handed.end(), admitted.items.begin(), admitted.items.end());
        discarded += admitted.discarded;
    }
    if (finish) {
        // Items still held at the end have nothing left to confirm them, so finish() counts them
        // as discarded. Without it the case ending in 3600 and 3600.1 would not add up to 2.
        discarded += guard.finish();
    }
    return {handed, discarded};
}

TEST(TimelineGuard, AcceptsAJumpOnceItemsAgreeAndDiscardsLoneDamage) {
    // The cases bracket the acceptance rule. Five agreeing items from 20.2 to 20.7 are taken as a
    // new timeline, while four from 3600 to 3600.4 are dropped when 0.2 resumes the old one. With
    // a stated duration of 3600, the leap to 40 passes at once.
    struct Case {
        const char* what;
        std::vector<double> starts;
        std::optional<double> duration;
        std::vector<double> handed;
        int discarded;
    } cases[] = {
        {"a steady stream", {0, 0.1, 0.2}, std::nullopt, {0, 0.1, 0.2}, 0},
        {"a 20 s jump without a duration",
         {0, 0.1, 20.2, 20.3, 20.4, 20.5, 20.6},
         std::nullopt,
         {0, 0.1, 20.2, 20.3, 20.4, 20.5, 20.6},
         0},
        {"a stream starting 15 s in",
         {15, 15.1, 15.2, 15.3, 15.4},
         std::nullopt,
         {15, 15.1, 15.2, 15.3, 15.4},
         0},
        {"a damaged packet of agreeing frames spanning less than half a second",
         {0, 0.1, 3600, 3600.1, 3600.2, 3600.3, 0.2},
         std::nullopt,
         {0, 0.1, 0.2},
         4},
        {"one corrupt stamp between good ones",
         {0, 0.1, 3600, 0.2, 0.3},
         std::nullopt,
         {0, 0.1, 0.2, 0.3},
         1},
        {"two corrupt stamps that disagree", {0, 3600, 7200, 0.1}, std::nullopt, {0, 0.1}, 2},
        {"corrupt stamps at the very end", {0, 0.1, 3600, 3600.1}, std::nullopt, {0, 0.1}, 2},
        {"a gap inside the stated duration", {0, 40, 40.1}, 3600.0, {0, 40, 40.1}, 0},
        {"hours beyond the stated duration", {0, 3600, 0.1}, 3.0, {0, 0.1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [handed, discarded] = judge(c.starts, c.duration);
        // Exact comparison of doubles works here because the starts are only copied through the
        // guard, never recalculated.
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(discarded, c.discarded);
    }
}

TEST(TimelineGuard, TheEndFollowsOnlyWhatWasHandedOver) {
    TimelineGuard<int> guard;
    guard.reset(2.0);
    guard.admit(0, 2.0, 2.1, std::nullopt);
    guard.admit(0, 50.0, 50.1, std::nullopt); // held
    // The held item ends at 50.1, but the end stays at 2.1, the end of the last item handed over.
    EXPECT_DOUBLE_EQ(guard.end(), 2.1);
    EXPECT_EQ(guard.heldCount(), 1u);
    guard.reset(10.0); // a seek drops what is held
    EXPECT_EQ(guard.heldCount(), 0u);
    EXPECT_DOUBLE_EQ(guard.end(), 10.0);
}

bool ended(const EngineDiagnostics& d) {
    return d.phase.is(Kind::ended);
}

TEST(EngineTimeline, JumpsAndLateStreamsPlayEverythingWithOrWithoutADuration) {
    struct Case {
        const char* file;
        double videoEnd, audioEnd;
    } cases[] = {
        {"jump-20s.mkv", 25.9, 25.9},
        {"jump-20s-piped.mkv", 25.9, 25.9},
        {"late-audio-15s.mkv", 17.9, 17.9},
        {"late-audio-15s-piped.mkv", 17.9, 17.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EngineHarness h;
        h.open(c.file, 0, true);
        // The ends read below are final only once playback has ended, so a timeout stops the test
        // here.
        ASSERT_TRUE(h.pumpUntil(ended, 60000, 0.004));
        const auto d = h.diagnostics();
        // These are lower bounds: if everything after the jump were discarded as damage, the end
        // would stay short of them.
        EXPECT_GE(d.videoEnd, c.videoEnd);
        EXPECT_GE(d.audioEnd, c.audioEnd);
        EXPECT_EQ(h.lastSnapshot().stats.decodeErrors, 0);
    }
}

} // namespace
} // namespace orvanto
