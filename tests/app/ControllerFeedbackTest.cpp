// Toasts and their lifetime, and when resume points are written.

#include "app/AppTestSupport.h"

#include "PlaybackCore/Library/LibraryStore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanto {
namespace {

using namespace std::chrono_literals;
using test::ControllerRig;
using test::waitUntil;
using Kind = PlaybackPhase::Kind;

std::optional<ResumePoint> storedResumePoint(const QString& name) {
    LibraryStore store(LibraryStore::defaultURL());
    store.load().get();
    return store.resumePoint(PlayerController::resumeKey(test::mediaUrl(name))).get();
}

class ControllerFeedback : public ::testing::Test {
protected:
    void SetUp() override { test::resetUserState(); }
};

TEST_F(ControllerFeedback, ANewerToastReplacesTheOlderAndGetsItsFullLifetime) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    c.showToast("a.icon", "First");
    const Toast first = *c.toast();
    rig.clock->advance(1000ms);
    c.showToast("b.icon", "Second");
    EXPECT_EQ(c.toast()->text, "Second");
    rig.clock->advance(1000ms);
    ASSERT_TRUE(c.toast()) << "the first toast's timer must not clear the second";
    EXPECT_EQ(c.toast()->text, "Second");
    rig.clock->advance(399ms);
    EXPECT_TRUE(c.toast());
    rig.clock->advance(1ms);
    EXPECT_FALSE(c.toast());
    EXPECT_EQ(rig.announcer->texts, (QStringList{"First", "Second"}));

    c.showToast("a.icon", "First");
    EXPECT_NE(*c.toast(), first) << "each toast is a new value";
}

// Playing snapshots request a save each; it is written at most every 10 s of the clock.
// Pausing forces a write; reaching the end writes the duration, which forgets the point.
// The 120 s file keeps real-time playback, however slow the machine, clear of its last 15 s
// (where positions are no longer kept) until the end is sought on purpose.
TEST_F(ControllerFeedback, ResumePointsAreThrottledWhilePlayingAndForcedOnPauseAndEnd) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"long.mp4"}));
    ASSERT_GT(c.duration(), 100);
    // A later snapshot has been applied and every save it asked for has been written.
    auto nextSnapshotSettled = [&] {
        const double seen = c.snapshot().time;
        return waitUntil([&] { return c.snapshot().time > seen && c.runningJobs() == 0; });
    };
    // The first playing snapshot of the open file saves (a position too early to keep).
    ASSERT_TRUE(waitUntil([&] { return c.snapshot().time > 0.5; }));
    ASSERT_TRUE(nextSnapshotSettled());

    c.seek(12);
    ASSERT_TRUE(waitUntil([&] { return c.snapshot().time > 12.3; }));
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(storedResumePoint("long.mp4")) << "the save at the start was the last for 10 s";

    rig.clock->advance(10s);
    ASSERT_TRUE(nextSnapshotSettled());
    EXPECT_FALSE(storedResumePoint("long.mp4")) << "exactly 10 s is not more than 10 s";

    // The next playing snapshot saves its own position: one between these two readings.
    const double before = c.snapshot().time;
    rig.clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return storedResumePoint("long.mp4").has_value(); }, 60000))
        << toString(c.snapshot().phase) << " at " << c.snapshot().time << ", " << c.runningJobs()
        << " jobs running";
    const double after = c.snapshot().time;
    auto point = storedResumePoint("long.mp4");
    EXPECT_GE(point->position, 12);
    EXPECT_GE(point->position, before);
    EXPECT_LE(point->position, after);
    EXPECT_EQ(formatInternetDate(point->updated), formatInternetDate(rig.clock->wallNow()));
    const double written = point->position;

    c.seek(20);
    ASSERT_TRUE(waitUntil([&] { return c.snapshot().time > 20.3; }));
    ASSERT_TRUE(rig.settle());
    EXPECT_DOUBLE_EQ(storedResumePoint("long.mp4")->position, written);

    c.togglePlayPause();
    ASSERT_TRUE(waitUntil([&] {
        auto stored = storedResumePoint("long.mp4");
        return stored && stored->position >= 20;
    }));

    c.seek(c.duration() - 2.5);
    c.togglePlayPause();
    ASSERT_TRUE(waitUntil([&] { return c.snapshot().phase.is(Kind::ended); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return !storedResumePoint("long.mp4").has_value(); }))
        << "the end is saved as the position, which is too close to the end to keep";
}

} // namespace
} // namespace orvanto
