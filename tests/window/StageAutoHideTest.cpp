// When the stage's controls hide by themselves: the rules on their own with a manual clock,
// then the real stage playing a file, where hiding also fades the window buttons and hides
// the pointer.

#include "WindowRig.h"

#include "ChromeAutoHide.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvanto::test {
namespace {

struct Rig {
    Rig() { hide.setClock(clock); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ChromeAutoHide hide;
};

TEST(StageAutoHide, HidesWhilePlayingAfterTheDelayWithAOneSecondFloor) {
    struct Case {
        double delaySeconds;
        std::chrono::milliseconds stillShownAt;
        std::chrono::milliseconds hiddenAt;
    };
    for (const Case& c : {Case{2.5, 2400ms, 2500ms}, Case{0.2, 900ms, 1000ms},
                          Case{0, 900ms, 1000ms}, Case{-3, 900ms, 1000ms}}) {
        SCOPED_TRACE(c.delaySeconds);
        Rig rig;
        rig.hide.setHideDelay(c.delaySeconds);
        rig.hide.setPlaying(true); // a change of playing restarts the delay
        rig.clock->advance(c.stillShownAt);
        EXPECT_TRUE(rig.hide.controlsVisible());
        rig.clock->advance(c.hiddenAt - c.stillShownAt);
        EXPECT_FALSE(rig.hide.controlsVisible());
    }
}

TEST(StageAutoHide, ConditionsThatKeepTheControlsUp) {
    struct Case {
        const char* what;
        std::function<void(ChromeAutoHide&)> arrange;
        bool hides;
    };
    const std::vector<Case> cases = {
        {"paused", [](ChromeAutoHide& h) { h.setPlaying(false); }, false},
        {"pointer on the chrome", [](ChromeAutoHide& h) { h.setPointerOverChrome(true); }, false},
        {"information panel open", [](ChromeAutoHide& h) { h.setInfoPanelOpen(true); }, false},
        {"screen reader running", [](ChromeAutoHide& h) { h.setScreenReaderRunning(true); }, false},
        {"statistics only", [](ChromeAutoHide& h) { h.setStatsVisible(true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.hide.setPlaying(true);
        c.arrange(rig.hide);
        rig.clock->advance(60s);
        EXPECT_EQ(rig.hide.controlsVisible(), !c.hides);
    }
}

TEST(StageAutoHide, ActivityShowsTheControlsAndRestartsTheDelay) {
    Rig rig;
    rig.hide.setPlaying(true);
    rig.clock->advance(3s);
    ASSERT_FALSE(rig.hide.controlsVisible());

    // A key the router examined (its tick) shows them again with a fresh delay.
    rig.hide.setActivityTick(1);
    EXPECT_TRUE(rig.hide.controlsVisible());
    rig.clock->advance(2s);
    rig.hide.bump(); // the pointer moved
    rig.clock->advance(2s);
    EXPECT_TRUE(rig.hide.controlsVisible()) << "the older timer must not hide them";
    rig.clock->advance(500ms);
    EXPECT_FALSE(rig.hide.controlsVisible());

    // Leaving the control bar bumps too, and the delay starts again from there.
    rig.hide.setPointerOverChrome(true);
    rig.clock->advance(10s);
    EXPECT_TRUE(rig.hide.controlsVisible());
    rig.hide.setPointerOverChrome(false);
    rig.clock->advance(2400ms);
    EXPECT_TRUE(rig.hide.controlsVisible());
    rig.clock->advance(100ms);
    EXPECT_FALSE(rig.hide.controlsVisible());

    // Pausing shows them and keeps them; playing again starts a fresh delay.
    rig.hide.setPlaying(false);
    EXPECT_TRUE(rig.hide.controlsVisible());
    rig.clock->advance(60s);
    EXPECT_TRUE(rig.hide.controlsVisible());
    rig.hide.setPlaying(true);
    rig.clock->advance(2500ms);
    EXPECT_FALSE(rig.hide.controlsVisible());
}

TEST(StageAutoHide, PlayingStageHidesChromeWindowButtonsAndPointerThenMovementShowsThem) {
    WindowRig rig;
    // One-step changes: no animation to wait for.
    rig.desktop.set(DesktopSettings::Setting::reduceMotion, true);
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    ChromeAutoHide* hide = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (hide = rig.autoHide()) != nullptr; }));
    QQuickItem* chrome = rig.item(QStringLiteral("chrome"));
    QQuickItem* buttons = rig.item(QStringLiteral("windowButtons"));
    QQuickItem* input = rig.item(QStringLiteral("stageInput"));
    ASSERT_TRUE(chrome && buttons && input);
    ASSERT_TRUE(rig.waitPhase(QStringLiteral("playing")));
    EXPECT_TRUE(WindowRig::shown(chrome));
    EXPECT_TRUE(WindowRig::shown(buttons));

    rig.clock->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return !hide->controlsVisible(); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !chrome->isVisible() && !buttons->isVisible(); }, 10000));
    EXPECT_EQ(input->cursor().shape(), Qt::BlankCursor);

    QTest::mouseMove(rig.window(), QPoint(400, 300));
    QTest::mouseMove(rig.window(), QPoint(420, 310));
    EXPECT_TRUE(waitUntil([&] { return hide->controlsVisible() && WindowRig::shown(chrome); }));
    EXPECT_TRUE(waitUntil([&] { return WindowRig::shown(buttons); }));
    EXPECT_EQ(input->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace orvanto::test
