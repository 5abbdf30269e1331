// The scrubber driven by pointer and keyboard in the player window: drags scrub and commit
// through the controller's coalesced seeks, clicks seek, the hover tooltip names chapters,
// keyboard focus expands the bar and arrow keys step.

#include "window/ControlsTestRig.h"

#include <QGuiApplication>
#include <QQmlProperty>

#include <gtest/gtest.h>

#include <cmath>

namespace orvanto::test {
namespace {

double scrubTime(const ControlsRig& rig) {
    return rig.controller->scrubTime().value_or(-1);
}

int countSeeks(const ControlsRig& rig, bool precise) {
    int n = 0;
    for (const Seek& s : rig.seeks) {
        n += s.precise == precise ? 1 : 0;
    }
    return n;
}

TEST(ControlsScrubber, DragAcrossTwoHourFileFollowsPointerWithCoalescedSeeksAndOneCommit) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({generatedFile("two-hours.mp4")}, "paused"));
    QQuickItem* scrubber = rig.item("scrubber");
    ASSERT_NE(scrubber, nullptr);
    const double duration = rig.controller->duration();
    ASSERT_NEAR(duration, 7200, 2);
    const double width = scrubber->width();
    const double y = scrubber->height() / 2;
    rig.seeks.clear();

    rig.press(scrubber, {0, y});
    constexpr int moves = 120;
    for (int i = 1; i <= moves; ++i) {
        const double x = width * i / moves;
        rig.move(scrubber, {x, y});
        // The time shown follows the pointer at once, whatever the engine is doing.
        ASSERT_NEAR(scrubTime(rig), duration * x / width, 1) << "move " << i;
        // The pointer moves several times between two turns of the event loop.
        if (i % 8 == 0) {
            spin(1);
        }
    }
    // Beyond the end clamps to the duration.
    rig.move(scrubber, {width + 60, y});
    EXPECT_NEAR(scrubTime(rig), duration, 0.01);
    rig.release(scrubber, {width + 60, y});
    ASSERT_TRUE(waitUntil([&] { return !rig.controller->scrubTime().has_value(); }));

    // One seek at a time: while a seek is on its way the newer positions replace each other,
    // so far fewer seeks reach the engine than the pointer moved, and the drag ends with one
    // precise seek to where it was released.
    EXPECT_LT(countSeeks(rig, false), moves / 2);
    ASSERT_EQ(countSeeks(rig, true), 1);
    EXPECT_TRUE(rig.seeks.back().precise);
    EXPECT_NEAR(rig.seeks.back().position, duration, 0.01);
}

TEST(ControlsScrubber, ClickWithoutMovementSeeksToThePointAndLeftOfTheBarClampsToZero) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({generatedFile("three-minutes.mp4")}, "paused"));
    QQuickItem* scrubber = rig.item("scrubber");
    const double duration = rig.controller->duration();
    const double y = scrubber->height() / 2;
    rig.seeks.clear();

    rig.press(scrubber, {scrubber->width() / 4, y});
    rig.release(scrubber, {scrubber->width() / 4, y});
    ASSERT_TRUE(waitUntil([&] { return countSeeks(rig, true) == 1; }));
    EXPECT_NEAR(rig.seeks.back().position, duration / 4, 1);
    ASSERT_TRUE(
        waitUntil([&] { return std::abs(rig.controller->snapshot().time - duration / 4) < 2; }));

    rig.seeks.clear();
    rig.press(scrubber, {scrubber->width() / 2, y});
    rig.move(scrubber, {-80, y});
    EXPECT_EQ(scrubTime(rig), 0);
    rig.release(scrubber, {-80, y});
    ASSERT_TRUE(waitUntil([&] { return countSeeks(rig, true) == 1; }));
    EXPECT_EQ(rig.seeks.back().position, 0);
}

TEST(ControlsScrubber, UnknownDurationIgnoresDragsAndShowsNoTooltip) {
    ControlsRig rig;
    QQuickItem* scrubber = rig.item("scrubber");
    ASSERT_NE(scrubber, nullptr);
    const double y = scrubber->height() / 2;
    rig.press(scrubber, {50, y});
    rig.move(scrubber, {150, y});
    EXPECT_FALSE(rig.controller->scrubTime().has_value());
    EXPECT_FALSE(scrubber->property("dragging").toBool());
    EXPECT_FALSE(rig.item("scrubberTip")->isVisible());
    rig.release(scrubber, {150, y});
    spin(100);
    EXPECT_TRUE(rig.seeks.empty());
}

TEST(ControlsScrubber, HoverTooltipNamesTheChapterUnderThePointerAndStaysInsideTheBar) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({fixtureFile("chapters.mkv")}, "paused"));
    QQuickItem* scrubber = rig.item("scrubber");
    QQuickItem* tip = rig.item("scrubberTip");
    const double width = scrubber->width();
    const double y = scrubber->height() / 2;

    // Chapters at 0, 2 and 4 s of 6: marks at 2 and 4 only.
    int marks = 0;
    for (QQuickItem* child : scrubber->childItems()) {
        if (child->width() == 2 && child->isVisible()) {
            ++marks;
            const double start = (child->x() + 1) / width * rig.controller->duration();
            EXPECT_TRUE(std::abs(start - 2) < 0.05 || std::abs(start - 4) < 0.05) << start;
        }
    }
    EXPECT_EQ(marks, 2);

    rig.move(scrubber, {width * 0.75, y});
    ASSERT_TRUE(waitUntil([&] { return tip->isVisible(); }, 5000));
    EXPECT_EQ(rig.item("scrubberTipChapter")->property("text").toString(), "End");
    EXPECT_EQ(rig.item("scrubberTipTime")->property("text").toString(), "0:04");
    // Near the left end the tooltip is centred 40 points in.
    rig.move(scrubber, {3, y});
    spin(50);
    EXPECT_EQ(rig.item("scrubberTipChapter")->property("text").toString(), "Opening");
    EXPECT_NEAR(tip->x() + tip->width() / 2, 40, 0.5);
    // The bar grows while hovered and shrinks again when the pointer leaves.
    EXPECT_TRUE(scrubber->property("expanded").toBool());
    rig.move(scrubber, {width / 2, -200});
    ASSERT_TRUE(waitUntil([&] { return !scrubber->property("expanded").toBool(); }, 5000));
    EXPECT_FALSE(tip->isVisible());
}

TEST(ControlsScrubber, KeyboardFocusShowsTheRingedKnobAndArrowsStepFiveSeconds) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({generatedFile("three-minutes.mp4")}, "paused"));
    rig.controller->seek(60);
    ASSERT_TRUE(waitUntil([&] { return std::abs(rig.controller->snapshot().time - 60) < 1; }));
    QQuickItem* scrubber = rig.item("scrubber");
    QQuickItem* knob = rig.item("scrubberKnob");
    EXPECT_EQ(knob->opacity(), 0);

    scrubber->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return knob->opacity() == 1; }, 5000));
    EXPECT_TRUE(scrubber->property("expanded").toBool());

    rig.seeks.clear();
    rig.key(Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return !rig.seeks.empty(); }));
    EXPECT_NEAR(rig.seeks.back().position, 65, 1);
    ASSERT_TRUE(waitUntil([&] { return std::abs(rig.controller->snapshot().time - 65) < 1; }));
    rig.seeks.clear();
    rig.key(Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return !rig.seeks.empty(); }));
    EXPECT_NEAR(rig.seeks.back().position, 60, 1);
}

} // namespace
} // namespace orvanto::test
