// Transport on an open file: skipping, previous, rates, volume, scrubbing and frame steps.

#include "app/AppTestSupport.h"

#include "Orvanto/Preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace orvanto {
namespace {

using test::ControllerRig;
using test::waitUntil;
using Kind = PlaybackPhase::Kind;

// Tests here write preferences, and a later controller reads them back, so user state is reset
// before each test. Otherwise a volume or mute left by one test would become the starting state of
// the next.
class ControllerTransport : public ::testing::Test {
protected:
    void SetUp() override { test::resetUserState(); }

    // Pauses and moves to `seconds`, waiting until the snapshot shows it.
    static bool pauseAt(PlayerController& c, double seconds) {
        // Straight after an open the phase may not be active yet. Testing for playing too early
        // would skip the pause, and the clock would run on past the position sought below.
        if (!waitUntil([&] { return c.snapshot().phase.isActive(); })) {
            return false;
        }
        // The call is a toggle, so it is made only while playing. On a file that is already paused
        // it would start playback.
        if (c.snapshot().phase.is(Kind::playing)) {
            c.togglePlayPause();
            if (!waitUntil([&] { return c.snapshot().phase.is(Kind::paused); })) {
                return false;
            }
        }
        c.seek(seconds);
        // Waiting for the jobs as well as the time means nothing started here is still running
        // when a test clears rig.seeks and counts the seeks that follow.
        return waitUntil(
            [&] { return std::abs(c.snapshot().time - seconds) < 0.02 && c.runningJobs() == 0; });
    }
};

TEST_F(ControllerTransport, WithoutAnEngineEveryActionDoesNothing) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    c.togglePlayPause();
    c.seek(5);
    c.skip(10);
    c.previous();
    c.setRate(2);
    c.changeRate(true);
    c.stepFrame(true);
    c.scrub(3);
    c.endScrub(3);
    EXPECT_FALSE(c.toast());
    EXPECT_FALSE(c.scrubTime());
    // Checked without running the event loop: with no job started, none of the calls above can
    // cause a seek or a toast later.
    EXPECT_EQ(c.runningJobs(), 0);
    EXPECT_TRUE(rig.seeks->empty());
}

TEST_F(ControllerTransport, VolumeStepsOnTheGridWithToastsIconsAndPreferences) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    struct Case {
        double start;
        bool muted;
        double by;
        double volume;
        bool mutedAfter;
        const char* text;
        const char* icon;
    };
    // Steps land on multiples of 0.05: 0.52 + 0.05 is 0.57, which becomes 0.55, and 0.98 + 0.05
    // stops at 1.0. Raising a muted volume unmutes it, while lowering it to zero leaves it muted.
    // The last row reaches zero unmuted and still shows the slashed icon, so that icon does not
    // imply the mute flag.
    const Case cases[] = {
        {0.52, false, 0.05, 0.55, false, "Volume 55 %", "speaker.wave.2.fill"},
        {0.98, false, 0.05, 1.0, false, "Volume 100 %", "speaker.wave.3.fill"},
        {0.2, false, 0.1, 0.3, false, "Volume 30 %", "speaker.wave.1.fill"},
        {0.5, true, 0.1, 0.6, false, "Volume 60 %", "speaker.wave.2.fill"},
        {0.05, true, -0.05, 0.0, true, "Volume 0 %", "speaker.slash.fill"},
        {0.05, false, -0.1, 0.0, false, "Volume 0 %", "speaker.slash.fill"},
    };
    for (const Case& k : cases) {
        // One controller serves all rows, so both values are set again each time. The fifth row,
        // for example, leaves mute on and the sixth needs it off.
        c.setVolume(k.start);
        c.setMuted(k.muted);
        c.changeVolume(k.by);
        const std::string label = std::to_string(k.start) + " by " + std::to_string(k.by);
        EXPECT_NEAR(c.volume(), k.volume, 1e-9) << label;
        EXPECT_EQ(c.isMuted(), k.mutedAfter) << label;
        ASSERT_TRUE(c.toast()) << label;
        EXPECT_EQ(c.toast()->text, k.text) << label;
        EXPECT_EQ(c.toast()->systemImage, k.icon) << label;
        EXPECT_NEAR(Pref::number(Pref::volume), k.volume, 1e-9) << label;
        EXPECT_EQ(Pref::boolean(Pref::muted), k.mutedAfter) << label;
    }

    // 0.8 is in the loudest icon band, so the slashed icon after the first toggle can only come
    // from mute, and the second toggle must bring three waves back.
    c.setVolume(0.8);
    c.setMuted(false);
    c.toggleMute();
    EXPECT_EQ(c.toast()->text, "Muted");
    EXPECT_EQ(c.toast()->systemImage, "speaker.slash.fill");
    c.toggleMute();
    EXPECT_EQ(c.toast()->text, "Sound on");
    EXPECT_EQ(c.toast()->systemImage, "speaker.wave.3.fill");
}

TEST_F(ControllerTransport, VolumeIconThresholdsAndChangeNotifications) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    // The values sit on either side of each limit: zero is slashed, one wave runs up to but not
    // including 0.34, two waves up to but not including 0.67, and three from there on.
    const std::pair<double, const char*> cases[] = {
        {0.0, "speaker.slash.fill"},     {0.01, "speaker.wave.1.fill"},
        {0.3399, "speaker.wave.1.fill"}, {0.34, "speaker.wave.2.fill"},
        {0.6699, "speaker.wave.2.fill"}, {0.67, "speaker.wave.3.fill"},
    };
    for (const auto& [volume, icon] : cases) {
        c.setVolume(volume);
        EXPECT_EQ(c.volumeSymbol(), icon) << volume;
    }

    int volumeChanged = 0;
    int symbolChanged = 0;
    // Connected after the loop so that its writes are not counted. The loop's last row left the
    // volume at 0.67, which makes the first write below an equal one. Reordering the rows would
    // break that.
    QObject::connect(&c, &PlayerController::volumeChanged, [&] { ++volumeChanged; });
    QObject::connect(&c, &PlayerController::volumeSymbolChanged, [&] { ++symbolChanged; });
    c.setVolume(0.67);
    EXPECT_EQ(volumeChanged, 0) << "an equal write notifies nobody";
    c.setVolume(0.7);
    EXPECT_EQ(volumeChanged, 1);
    EXPECT_EQ(symbolChanged, 0) << "the icon stayed the same";
}

// A slider, a script or a hand-edited preference may write anything to `volume`; the
// controller keeps, applies and saves 0…1 only.
TEST_F(ControllerTransport, VolumeWritesAreClampedToTheUnitRange) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    // NaN compares false with both limits, so a clamp that only tests for too low and too high
    // would let it through. It has to end up as 0.
    const std::pair<double, double> cases[] = {
        {1.5, 1.0},
        {-0.2, 0.0},
        {0.4, 0.4},
        {std::numeric_limits<double>::infinity(), 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    for (const auto& [written, kept] : cases) {
        // Writes by property name through Qt's meta-object system, and the result is true only if
        // the property exists and accepts the value.
        ASSERT_TRUE(c.setProperty("volume", written));
        EXPECT_EQ(c.volume(), kept) << written;
        EXPECT_EQ(Pref::number(Pref::volume), kept) << written;
    }
    // Goes past the controller's setter, so the clamp has to happen when the next controller reads
    // the preference.
    Pref::set(Pref::volume, 7);
    ControllerRig next;
    EXPECT_EQ(next.controller->volume(), 1.0) << "a stored value outside 0…1 is clamped too";
}

TEST_F(ControllerTransport, SkipIsClampedToTheFileAndNamesTheAmount) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    ASSERT_TRUE(pauseAt(c, 4));

    // Drops the seek made by pauseAt, so that the count below covers the skip alone.
    rig.seeks->clear();
    // 4 − 10 is −6, so the seek goes to 0, and the true in the pair marks it as precise. The toast
    // still names the 10 seconds asked for, not the 4 actually moved.
    c.skip(-10);
    ASSERT_EQ(rig.seeks->size(), 1u);
    EXPECT_EQ(rig.seeks->back(), std::make_pair(0.0, true));
    EXPECT_EQ(c.toast()->text, "\u22120:10");
    EXPECT_EQ(c.toast()->systemImage, "gobackward");

    // Five seconds before the end, a skip of 10 would overshoot by 5, so the target must be the
    // duration itself.
    ASSERT_TRUE(pauseAt(c, c.duration() - 5));
    rig.seeks->clear();
    c.skip(10);
    ASSERT_EQ(rig.seeks->size(), 1u);
    EXPECT_DOUBLE_EQ(rig.seeks->back().first, c.duration());
    EXPECT_EQ(c.toast()->text, "+0:10");
    EXPECT_EQ(c.toast()->systemImage, "goforward");

    c.skip(-75);
    EXPECT_EQ(c.toast()->text, "\u22121:15");
}

TEST_F(ControllerTransport, PreviousGoesBackOnlyNearTheStartOfALaterEntry) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    // The same file twice: its name cannot tell the entries apart, so the checks rely on
    // currentIndex.
    ASSERT_TRUE(rig.openAndWait({"clip.mp4", "clip.mp4"}));

    // First entry: always restarts.
    ASSERT_TRUE(pauseAt(c, 2));
    rig.seeks->clear();
    c.previous();
    EXPECT_EQ(c.currentIndex(), 0);
    ASSERT_EQ(rig.seeks->size(), 1u);
    EXPECT_EQ(rig.seeks->back(), std::make_pair(0.0, true));

    c.play(1);
    ASSERT_TRUE(waitUntil([&] { return c.runningJobs() == 0 && c.hasMedia(); }));
    // 3.1 here and 2.9 below bracket the limit: past it the current entry restarts with a seek to
    // 0, before it the previous entry opens.
    ASSERT_TRUE(pauseAt(c, 3.1));
    rig.seeks->clear();
    c.previous();
    EXPECT_EQ(c.currentIndex(), 1);
    ASSERT_EQ(rig.seeks->size(), 1u);
    EXPECT_EQ(rig.seeks->back(), std::make_pair(0.0, true));

    ASSERT_TRUE(pauseAt(c, 2.9));
    rig.seeks->clear();
    c.previous();
    EXPECT_EQ(c.currentIndex(), 0);
    // Going back opens another entry instead of seeking in this one, so no seek is recorded at
    // this point.
    EXPECT_TRUE(rig.seeks->empty());
    ASSERT_TRUE(waitUntil([&] { return c.runningJobs() == 0 && c.hasMedia(); }));
}

TEST_F(ControllerTransport, AnEntryOpensInTheStartStateItIsGiven) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4", "clip.mp4"}));
    ASSERT_TRUE(pauseAt(c, 0.5));
    struct Step {
        const char* what;
        std::function<void()> act;
        int index;
        Kind phase;
    };
    // Each step starts from the state the one before it left, so the order matters. Both previous
    // steps need a position near the start to change entry, which a freshly opened entry has.
    // Playing is requested after a paused entry and paused after a playing one, so a state merely
    // carried over would fail.
    const Step steps[] = {
        {"next, paused", [&] { c.playNext(StartState::paused); }, 1, Kind::paused},
        {"previous, paused", [&] { c.previous(StartState::paused); }, 0, Kind::paused},
        {"entry, playing", [&] { c.play(1, StartState::playing); }, 1, Kind::playing},
        {"previous, playing", [&] { c.previous(StartState::playing); }, 0, Kind::playing},
        {"entry, paused", [&] { c.play(1, StartState::paused); }, 1, Kind::paused},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(waitUntil([&] { return c.runningJobs() == 0 && c.hasMedia(); }));
        EXPECT_EQ(c.currentIndex(), step.index);
        ASSERT_TRUE(waitUntil([&] { return c.snapshot().phase.isActive(); }));
        EXPECT_TRUE(c.snapshot().phase.is(step.phase));
        // Only a paused entry has a fixed time to compare; a playing one has already moved on.
        if (step.phase == Kind::paused) {
            EXPECT_DOUBLE_EQ(c.snapshot().time, 0);
        }
    }
}

TEST_F(ControllerTransport, ChangeRatePicksTheNeighbouringEntry) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    struct Case {
        float current;
        bool faster;
        std::optional<QString> toast;
    };
    // 1.2 is not an entry itself, so it moves to the nearest one in the direction asked: 1.25 up,
    // 1 down. At 4 and 0.25 there is nothing further that way.
    const Case cases[] = {
        {1.0f, true, QString("Speed 1.25×")}, {1.2f, true, QString("Speed 1.25×")},
        {1.2f, false, QString("Speed 1×")},   {1.25f, false, QString("Speed 1×")},
        {4.0f, true, std::nullopt},           {0.25f, false, std::nullopt},
        {0.25f, true, QString("Speed 0.5×")},
    };
    for (const Case& k : cases) {
        c.setRate(k.current);
        ASSERT_TRUE(
            waitUntil([&] { return c.snapshot().rate == k.current && c.runningJobs() == 0; }));
        // setRate has put up a toast of its own, so an unchanged rate is recognised by that toast
        // staying the same, not by having none. It is copied because changeRate may replace it.
        const Toast before = *c.toast();
        c.changeRate(k.faster);
        if (k.toast) {
            EXPECT_EQ(c.toast()->text, *k.toast) << k.current << (k.faster ? " faster" : " slower");
            EXPECT_EQ(c.toast()->systemImage, "gauge.with.dots.needle.67percent");
        } else {
            EXPECT_EQ(*c.toast(), before) << k.current << " changes nothing";
        }
    }
}

// While one imprecise seek is in flight, newer positions only replace the pending one;
// releasing sends one precise seek after the last imprecise one completed.
TEST_F(ControllerTransport, ScrubbingCoalescesPositionsAndEndsWithOnePreciseSeek) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    ASSERT_TRUE(pauseAt(c, 1));
    rig.seeks->clear();

    // The event loop does not run between these calls, so the seek to 5 is still in flight when
    // the others arrive. 10 and 15 are each replaced while pending, and only 20 is sent
    // afterwards.
    for (double t : {5.0, 10.0, 15.0, 20.0}) {
        c.scrub(t);
    }
    EXPECT_EQ(c.scrubTime(), 20.0);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(*rig.seeks, (std::vector<std::pair<double, bool>>{{5, false}, {20, false}}));
    EXPECT_EQ(c.scrubTime(), 20.0) << "the position shows until the drag ends";

    rig.seeks->clear();
    c.scrub(30);
    c.scrub(31);
    // 30 is in flight and 31 pending at the release. The final position replaces 31, which is
    // therefore shown but never sought.
    c.endScrub(32);
    EXPECT_EQ(c.scrubTime(), 31.0) << "shown until the final seek completed";
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(*rig.seeks, (std::vector<std::pair<double, bool>>{{30, false}, {32, true}}));
    EXPECT_FALSE(c.scrubTime());
    EXPECT_TRUE(waitUntil([&] { return std::abs(c.snapshot().time - 32) < 0.02; }));

    // A new drag after the release starts a new scrub job.
    rig.seeks->clear();
    c.scrub(8);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(*rig.seeks, (std::vector<std::pair<double, bool>>{{8, false}}));
    // Released at the position already reached: the shown scrub time must be cleared here too.
    c.endScrub(8);
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(c.scrubTime());
}

TEST_F(ControllerTransport, FrameStepPausesAPlayingVideoAndIgnoresAudioOnlyFiles) {
    {
        ControllerRig rig;
        PlayerController& c = *rig.controller;
        ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
        ASSERT_TRUE(waitUntil([&] { return c.snapshot().phase.is(Kind::playing); }));
        c.stepFrame(true);
        ASSERT_TRUE(waitUntil([&] { return c.snapshot().phase.is(Kind::paused); }));
        ASSERT_TRUE(pauseAt(c, 4));
        c.stepFrame(true);
        // One frame of this clip lasts 0.04 s, so a step from 4 gives 4.04. The tolerance is far
        // below a frame, so no step or a double step would fail.
        EXPECT_TRUE(waitUntil([&] { return std::abs(c.snapshot().time - 4.04) < 0.005; }))
            << c.snapshot().time;
    }
    {
        ControllerRig rig;
        PlayerController& c = *rig.controller;
        ASSERT_TRUE(rig.openAndWait({"tone.m4a"}));
        ASSERT_TRUE(waitUntil([&] { return c.snapshot().phase.is(Kind::playing); }));
        const double seen = c.snapshot().time;
        c.stepFrame(true);
        // Checked at once, since an ignored step must not even start a job.
        EXPECT_EQ(c.runningJobs(), 0);
        // Later snapshots still play on.
        ASSERT_TRUE(waitUntil(
            [&] { return c.snapshot().time > seen + 0.2 || c.snapshot().phase.is(Kind::ended); }));
        // Had the step paused the file, its time would stop and the wait above would fail.
        // Reaching the end also counts as having played on.
        EXPECT_TRUE(c.snapshot().phase.is(Kind::playing) || c.snapshot().phase.is(Kind::ended));
    }
}

} // namespace
} // namespace orvanto
