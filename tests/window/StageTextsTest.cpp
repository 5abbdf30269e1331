// What the stage writes: the window title, the title strip's stream line and playlist badge,
// the audio-only artwork's artist, the opening overlay and the toast.

#include "WindowRig.h"

#include <QFile>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

// Drives a whole player window through its controller and compares the text and geometry of the
// QML items with what the controller reports or the fixture files contain. Each test builds its
// own WindowRig, opens media with openAndWait, and then looks items up by object name. An absent
// item gives textOf a "<missing name>" marker, so a failed comparison names what was not there.
// Changes that may arrive after the call that caused them are polled with waitUntil before or
// while they are checked.
QString textOf(WindowRig& rig, const QString& name) {
    QObject* object = rig.find(name);
    return object ? object->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

TEST(StageTexts, WindowTitleFollowsTheFileFromTheMomentItOpens) {
    WindowRig rig;
    EXPECT_EQ(rig.window()->title(), QStringLiteral("Orvanto"));

    // Recorded at the moment the opening name appears, before the file is open.
    QString titleWhileOpening;
    // Taken at the same moment as the window's title, since the controller's own title may differ
    // by the time openAndWait returns.
    QString controllerTitleWhileOpening;
    QObject::connect(rig.controller.get(), &PlayerController::openingNameChanged, rig.window(),
                     [&] {
                         // An emission without a name is skipped, so it cannot overwrite the
                         // titles recorded while the file was opening.
                         if (rig.controller->openingName()) {
                             // Lets queued updates reach the window before its title is read
                             // inside the signal handler.
                             QCoreApplication::processEvents();
                             titleWhileOpening = rig.window()->title();
                             controllerTitleWhileOpening = rig.controller->title();
                         }
                     });
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    // Had the handler not run, both recorded strings would be empty and the next comparison would
    // pass without proving anything.
    EXPECT_FALSE(titleWhileOpening.isEmpty());
    EXPECT_EQ(titleWhileOpening, controllerTitleWhileOpening);
    EXPECT_EQ(rig.window()->title(), rig.controller->title());
    EXPECT_EQ(textOf(rig, QStringLiteral("titleText")), rig.controller->title());
    const QString line = textOf(rig, QStringLiteral("subtitleLineText"));
    // Pins the codec names and their separators; the rest of the line is left open.
    EXPECT_TRUE(line.contains(QStringLiteral(" · H264 · AAC "))) << line.toStdString();

    rig.controller->closeMedia();
    EXPECT_TRUE(waitUntil([&] { return rig.window()->title() == QStringLiteral("Orvanto"); }));
}

TEST(StageTexts, PlaylistBadgeShowsThePositionOnlyForTwoOrMoreFiles) {
    WindowRig rig;
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    QQuickItem* badge = rig.item(QStringLiteral("positionBadge"));
    ASSERT_NE(badge, nullptr);
    // With one file the badge item still exists and is merely hidden, so a null pointer above is a
    // failure, not the expected state.
    EXPECT_FALSE(badge->isVisible());

    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4")),
                                 fixtureUrl(QStringLiteral("vp9-opus.webm")),
                                 fixtureUrl(QStringLiteral("vorbis.ogg"))}));
    // Looked up again, so the check does not rely on the first item surviving the second open.
    badge = rig.item(QStringLiteral("positionBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(textOf(rig, QStringLiteral("positionBadgeText")), QStringLiteral("1 of 3"));
    // The controller counts from 0 and the badge from 1: index 1 must read "2 of 3".
    rig.controller->play(1);
    EXPECT_TRUE(waitUntil([&] {
        return textOf(rig, QStringLiteral("positionBadgeText")) == QStringLiteral("2 of 3");
    }));
}

TEST(StageTexts, AudioOnlyFileShowsTitleAndArtist) {
    WindowRig rig;
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("mp3-cover.mp3"))}));
    // The artwork's items may be made after the open has finished; reading too early would yield
    // the missing marker.
    ASSERT_TRUE(waitUntil([&] { return rig.find(QStringLiteral("audioArtist")) != nullptr; }));
    EXPECT_EQ(textOf(rig, QStringLiteral("audioTitle")), rig.controller->title());
    EXPECT_EQ(textOf(rig, QStringLiteral("audioArtist")), QStringLiteral("Orvanto Fixtures"));
    EXPECT_TRUE(rig.item(QStringLiteral("audioArtist"))->isVisible());
}

TEST(StageTexts, ToastShowsItsTextAndGoesWithIt) {
    WindowRig rig;
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    rig.controller->showToast(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Copied"));
    QQuickItem* toast = rig.item(QStringLiteral("toastView"));
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(waitUntil([&] { return toast->isVisible(); }));
    EXPECT_EQ(textOf(rig, QStringLiteral("toastText")), QStringLiteral("Copied"));
    // The toast must also reach the announcer, which the rig records as a list of texts.
    EXPECT_TRUE(rig.announcer->texts.contains(QStringLiteral("Copied")));
    // Sent without waiting for the first toast to go, so its text has to replace the one on show.
    rig.controller->showToast(QStringLiteral("speaker.wave.2.fill"), QStringLiteral("Volume 55 %"));
    EXPECT_TRUE(waitUntil(
        [&] { return textOf(rig, QStringLiteral("toastText")) == QStringLiteral("Volume 55 %"); }));
}

// The window's own coordinates of an item's edges.
QRectF windowRect(QQuickItem* item) {
    // The rectangle starts at 0,0 because x() and y() are relative to the parent; scene
    // coordinates make items under different parents comparable.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

TEST(StageTexts, ALongTitleNeverRunsUnderTheMenuBar) {
    WindowRig rig;
    // The window keeps the size the test gives it.
    rig.preferences.setResizeWindowToVideo(false);
    // A file name longer than the title space of any of these widths.
    const QString longName = rig.home.filePath(
        QStringLiteral("An evening of very long file names that no narrow window can hold.mp4"));
    // The link gives the short fixture a long name without copying it.
    ASSERT_TRUE(QFile::link(fixturePath(QStringLiteral("gop2s-10s.mp4")), longName));
    // Wide enough for a title beside the menu bar: elided there; narrower: on a row below.
    struct Width {
        int width; // 0: the window's minimum
        // True when the title's row starts at or below the menu bar's lower edge.
        bool stacked;
    };
    const Width widths[] = {{760, false}, {0, true}};
    // Two files bring in the badge, which takes room from the title, so both layouts are measured
    // with and without it.
    for (const int playlistLength : {1, 2}) {
        QList<QUrl> playlist{QUrl::fromLocalFile(longName)};
        if (playlistLength == 2) {
            playlist << fixtureUrl(QStringLiteral("h264-aac.mp4"));
        }
        ASSERT_TRUE(rig.openAndWait(playlist));
        // Paused, so that the stage stays as it is (the end of the file would move on).
        rig.controller->togglePlayPause();
        ASSERT_TRUE(rig.waitPhase(QStringLiteral("paused")));
        for (const Width& w : widths) {
            SCOPED_TRACE(::testing::Message() << playlistLength << " files, width " << w.width);
            const int width = w.width > 0 ? w.width : rig.window()->minimumWidth();
            // Both files are 4:3, the shape the window keeps.
            rig.window()->resize(width, width * 3 / 4);
            QQuickItem* strip = rig.item(QStringLiteral("titleStrip"));
            ASSERT_NE(strip, nullptr);
            // The strip is laid out after the window resizes; measuring before both agree would
            // use the previous width's geometry.
            ASSERT_TRUE(waitUntil(
                [&] { return rig.window()->width() == width && strip->width() == width; }));
            QQuickItem* menuBar = rig.item(QStringLiteral("menuBar"));
            QQuickItem* title = rig.item(QStringLiteral("titleText"));
            QQuickItem* line = rig.item(QStringLiteral("subtitleLineText"));
            QQuickItem* badge = rig.item(QStringLiteral("positionBadge"));
            ASSERT_TRUE(menuBar && title && line && badge);
            ASSERT_TRUE(menuBar->isVisible());
            EXPECT_EQ(badge->isVisible(), playlistLength == 2);
            EXPECT_TRUE(waitUntil([&] { return title->property("truncated").toBool(); }))
                << "the title is not elided at width " << title->width();
            // A title squeezed to nothing would also be elided and clear of the bar, so some
            // readable width is required.
            EXPECT_GE(title->width(), 100);
            const QRectF bar = windowRect(menuBar);
            for (QQuickItem* item : {title, line, badge}) {
                if (item->isVisible()) {
                    // QRectF::intersects is false for rectangles that merely touch, so an item may
                    // end exactly where the bar begins.
                    EXPECT_FALSE(windowRect(item).intersects(bar))
                        << item->objectName().toStdString() << " runs under the menu bar";
                }
            }
            if (badge->isVisible()) {
                EXPECT_LE(windowRect(title).right(), windowRect(badge).left());
            }
            // Checks both ways: at 760 the title must start above the bar's lower edge, at the
            // minimum width on or below it.
            EXPECT_EQ(windowRect(title).top() >= bar.bottom(), w.stacked)
                << "title at " << windowRect(title).top() << ", menu bar down to " << bar.bottom();
        }
    }
}

} // namespace
} // namespace orvanto::test
