// The control bar's buttons and labels clicked in the player window: time labels and the
// remaining-time toggle, the jump buttons and their interval, previous/next, play/pause,
// volume and mute, the speed menu and the tracks menu.

#include "window/ControlsTestRig.h"

#include "Orvanto/Preferences.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>

namespace orvanto::test {
namespace {

// Clicks the control bar's buttons, sliders and menus through a ControlsRig and checks what the
// click did twice over: in the properties of the items and in the controller or the preferences
// behind them. A test builds its own rig, opens generated or fixture files, and looks items up by
// name, with textOf reading a label's text. Seeks, file changes and menus take effect through the
// event loop, so their results are awaited with waitUntil. Where nothing should happen, spin lets
// some time pass before the state is checked.
QString textOf(const ControlsRig& rig, const QString& name) {
    return rig.item(name)->property("text").toString();
}

TEST(ControlsBar, LongFilesForceHoursAndTheRemainingTimeToggleIsSavedInThePreferences) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({generatedFile("two-hours.mp4")}, "paused"));
    rig.controller->seek(300);
    ASSERT_TRUE(waitUntil([&] { return std::abs(rig.controller->snapshot().time - 300) < 1; }));
    // The label is awaited separately from the controller's time, as it may follow a little later.
    // In a two-hour file 300 s reads 0:05:00, with the hour written even though it is zero.
    ASSERT_TRUE(waitUntil([&] { return textOf(rig, "elapsedTime") == "0:05:00"; }, 5000))
        << textOf(rig, "elapsedTime").toStdString();
    // With the toggle off this label shows the whole length: 7200 s is 2:00:00.
    EXPECT_EQ(textOf(rig, "remainingTime"), "2:00:00");
    EXPECT_FALSE(rig.preferences->showRemainingTime());

    rig.clickCentre(rig.item("remainingTimeButton"));
    EXPECT_TRUE(rig.preferences->showRemainingTime());
    EXPECT_TRUE(Pref::boolean(Pref::showRemainingTime));
    // 7200 - 300 = 6900 s left, which is 1:55:00. The escape takes exactly four hex digits, so the
    // text is the minus sign U+2212, not a hyphen, followed by 1:55:00.
    EXPECT_EQ(textOf(rig, "remainingTime"), QString::fromUtf8("\u22121:55:00"));

    // At the end the remaining time is the zero time, never negative.
    rig.controller->seek(7200);
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().time > 7198; }));
    EXPECT_EQ(textOf(rig, "remainingTime"), QString::fromUtf8("\u22120:00:00"));

    // The second click turns the setting off again, as it was when the test began.
    rig.clickCentre(rig.item("remainingTimeButton"));
    EXPECT_FALSE(Pref::boolean(Pref::showRemainingTime));
}

TEST(ControlsBar, JumpButtonsUseTheStoredIntervalAndNumberTheirIcons) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({generatedFile("three-minutes.mp4")}, "paused"));
    rig.controller->seek(60);
    ASSERT_TRUE(waitUntil([&] { return std::abs(rig.controller->snapshot().time - 60) < 1; }));
    QQuickItem* back = rig.item("skipBackButton");
    QQuickItem* forward = rig.item("skipForwardButton");

    // `stored` is written to the preference, `seconds` is the jump the labels and the seeks must
    // use, and `iconNumber` is the number in the icon's name.
    struct Case {
        int stored;
        int seconds;
        int iconNumber;
    };
    // 7 and 20 work as stored with the icon numbered 10; 45 has its own icon; below 1 is 1.
    for (const Case& c : {Case{7, 7, 10}, Case{20, 20, 10}, Case{45, 45, 45}, Case{0, 1, 10}}) {
        rig.preferences->setSkipInterval(c.stored);
        spin(20);
        EXPECT_EQ(back->property("label").toString(),
                  QString("Jump back %1 seconds").arg(c.seconds));
        EXPECT_EQ(forward->property("label").toString(),
                  QString("Jump forward %1 seconds").arg(c.seconds));
        EXPECT_EQ(forward->property("iconNumber").toInt(), c.iconNumber);
        EXPECT_EQ(forward->property("systemImage").toString(),
                  QString("goforward.%1").arg(c.iconNumber));

        // Taken afresh in every round, because the targets are relative: with 45 stored, a start
        // at 60 s goes to 105 s and back to 60 s. Returning each time keeps the rounds well inside
        // the three minutes.
        const double before = rig.controller->snapshot().time;
        // Emptied before the click, so that the next entry to appear belongs to this click.
        rig.seeks.clear();
        rig.clickCentre(forward);
        ASSERT_TRUE(waitUntil([&] { return !rig.seeks.empty(); })) << c.stored;
        EXPECT_NEAR(rig.seeks.back().position, before + c.seconds, 0.5) << c.stored;
        // The seek must have arrived before the back button is clicked, or that jump could start
        // from the old position.
        ASSERT_TRUE(waitUntil([&] {
            return std::abs(rig.controller->snapshot().time - (before + c.seconds)) < 0.5;
        }));
        rig.seeks.clear();
        rig.clickCentre(back);
        ASSERT_TRUE(waitUntil([&] { return !rig.seeks.empty(); }));
        EXPECT_NEAR(rig.seeks.back().position, before, 0.5) << c.stored;
        ASSERT_TRUE(
            waitUntil([&] { return std::abs(rig.controller->snapshot().time - before) < 0.5; }));
    }
}

TEST(ControlsBar, PreviousAndNextFollowThePlaylistAndPlayPauseToggles) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({fixtureFile("h264-aac.mp4"), fixtureFile("chapters.mkv")}));
    QQuickItem* next = rig.item("nextButton");
    QQuickItem* previous = rig.item("previousButton");
    EXPECT_EQ(previous->property("label").toString(), "Go to beginning");
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->opacity(), 1);

    // This rig was opened without asking for "paused", so the first click has to pause.
    rig.clickCentre(rig.item("playPauseButton"));
    ASSERT_TRUE(waitUntil([&] { return rig.phase() == "paused"; }));
    EXPECT_EQ(rig.item("playPauseButton")->property("playing").toBool(), false);

    rig.clickCentre(next);
    ASSERT_TRUE(waitUntil(
        [&] { return rig.controller->currentIndex() == 1 && rig.controller->hasMedia(); }));
    EXPECT_EQ(previous->property("label").toString(), "Previous item");
    // The last item: the next button is dimmed and does nothing.
    ASSERT_TRUE(waitUntil([&] { return !next->isEnabled(); }));
    EXPECT_NEAR(next->opacity(), 0.35, 1e-6);
    rig.clickCentre(next);
    // There is no event to wait for when a click does nothing. The pause gives a wrong step to
    // another item time to show.
    spin(200);
    EXPECT_EQ(rig.controller->currentIndex(), 1);
}

TEST(ControlsBar, MuteButtonAndVolumeSliderDriveTheController) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({fixtureFile("h264-aac.mp4")}, "paused"));
    QQuickItem* mute = rig.item("muteButton");
    EXPECT_EQ(mute->property("label").toString(), "Mute");
    rig.clickCentre(mute);
    EXPECT_TRUE(rig.controller->isMuted());
    EXPECT_EQ(mute->property("label").toString(), "Unmute");
    rig.clickCentre(mute);
    EXPECT_FALSE(rig.controller->isMuted());

    QQuickItem* slider = rig.item("volumeSlider");
    const double left = slider->property("leftPadding").toDouble();
    const double track = slider->property("availableWidth").toDouble();
    // The track starts after the left padding: with a padding of 6 and a track of 80, a quarter of
    // the way is x = 26.
    rig.click(slider, {left + track * 0.25, slider->height() / 2});
    // Controller and slider must agree almost exactly, while the place where the click lands is
    // checked loosely, from 0.15 to 0.35.
    EXPECT_NEAR(rig.controller->volume(), slider->property("value").toDouble(), 1e-9);
    EXPECT_NEAR(rig.controller->volume(), 0.25, 0.1);
}

TEST(ControlsBar, SpeedMenuChecksTheRateAndChoosingOneSetsIt) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({fixtureFile("h264-aac.mp4")}, "paused"));
    QQuickItem* speed = rig.item("speedButton");
    EXPECT_EQ(speed->property("rateText").toString(), QString::fromUtf8("1×"));
    auto labelColour = [&] {
        return speed->property("contentItem")
            .value<QQuickItem*>()
            ->property("color")
            .value<QColor>();
    };
    EXPECT_EQ(labelColour(), QColor("white"));

    rig.clickCentre(speed);
    QQuickItem* normal = nullptr;
    // The lambda assigns as it polls, so the wait ends on the first non-null item and `normal`
    // then points to it. On a timeout the assertion leaves the test before the pointer is used.
    ASSERT_TRUE(
        waitUntil([&] { return (normal = rig.menuItem(QString::fromUtf8("Normal (1×)"))); }, 5000));
    EXPECT_TRUE(normal->property("marked").toBool());
    ASSERT_TRUE(rig.chooseMenuItem(QString::fromUtf8("1.5×")));
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().rate == 1.5f; }));
    // Comparing names rounds the channels to 8 bits: 0.353 of 255 is 90, or 5a, so both must read
    // #ff5a00.
    EXPECT_EQ(labelColour().name(), QColor::fromRgbF(1.0, 0.353, 0.0).name());
}

TEST(ControlsBar, TracksMenuSwitchesAudioAndListsImageSubtitlesDisabledWithTheirTooltip) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({fixtureFile("two-audio-second-default.mkv")}, "paused"));
    ASSERT_TRUE(rig.controller->snapshot().audioStream.has_value());
    const int playing = *rig.controller->snapshot().audioStream;
    rig.clickCentre(rig.item("tracksButton"));
    QString other;
    // Finds the text of an audio track that is not playing, since the menu entry is chosen by its
    // text. The loop runs to the end, so the last unchecked one would win.
    for (const QVariant& v : rig.actions()->trackItems()) {
        const QVariantMap m = v.toMap();
        if (m["kind"].toInt() == Actions::AudioTrack && !m["checked"].toBool()) {
            other = m["text"].toString();
        }
    }
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(rig.chooseMenuItem(other));
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().audioStream != playing; }));

    ASSERT_TRUE(rig.open({fixtureFile("dvdsub.mkv")}, "paused"));
    bool found = false;
    // Counts entries of every kind, because chooseTrackItem is given a position in the whole list,
    // not among the subtitles.
    int row = 0;
    for (const QVariant& v : rig.actions()->trackItems()) {
        const QVariantMap m = v.toMap();
        if (m["kind"].toInt() == Actions::SubtitleTrack) {
            found = true;
            EXPECT_FALSE(m["enabled"].toBool());
            EXPECT_EQ(
                m["toolTip"].toString(),
                QString::fromUtf8("Image-based subtitles (PGS, VobSub) aren’t supported yet"));
            // Chosen directly, past the disabled menu entry, so the checks below show that the
            // action itself leaves subtitles off.
            rig.actions()->chooseTrackItem(row);
        }
        ++row;
    }
    // Without this, a list with no subtitle entry would pass with the checks in the loop skipped.
    EXPECT_TRUE(found);
    spin(200);
    EXPECT_TRUE(rig.controller->snapshot().subtitle.is(SubtitleSelection::Kind::off));
    EXPECT_FALSE(rig.actions()->hasSubtitle());
}

} // namespace
} // namespace orvanto::test
