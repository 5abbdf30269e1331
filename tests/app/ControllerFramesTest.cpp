// Frame export and subtitle files.

#include "app/AppTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace orvanto {
namespace {

using test::ControllerRig;
using test::waitUntil;
using Kind = PlaybackPhase::Kind;

class ControllerFrames : public ::testing::Test {
protected:
    // Wipes preferences and the library file, so no resume point left by an earlier test affects
    // where a clip opens.
    void SetUp() override { test::resetUserState(); }

    // Relies on an opened file starting to play by itself. It pauses before seeking, so the
    // position does not run on. At 25 pictures a second a picture lasts 0.04 s, so the tolerance
    // is half a picture: for 4 s, times between 3.98 and 4.02 pass.
    static bool pauseAt(PlayerController& c, double seconds) {
        if (!waitUntil([&] { return c.snapshot().phase.is(Kind::playing); })) {
            return false;
        }
        c.togglePlayPause();
        c.seek(seconds);
        return waitUntil([&] {
            return c.snapshot().phase.is(Kind::paused) &&
                   std::abs(c.snapshot().time - seconds) < 0.02 && c.runningJobs() == 0;
        });
    }
};

TEST_F(ControllerFrames, CopyFramePutsAPngOfThePictureOnTheClipboard) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    ASSERT_TRUE(pauseAt(c, 4));
    // Right after a seek the picture may not be on screen yet; that answer is a beep.
    ASSERT_TRUE(waitUntil([&] {
        // Asks again only while no job runs, so attempts do not pile up, and stops once a PNG has
        // arrived.
        if (!rig.clipboard->png && c.runningJobs() == 0) {
            c.copyFrame();
        }
        return rig.clipboard->png.has_value();
    }));
    const QImage image = QImage::fromData(*rig.clipboard->png, "PNG");
    // The size is that of the clip's own picture, not of any window.
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(c.toast()->text, "Frame copied");
    EXPECT_EQ(c.toast()->systemImage, "photo.on.rectangle");
}

TEST_F(ControllerFrames, TheSystemClipboardCarriesThePngAsImagePng) {
    // The length covers the 8-byte PNG signature and the 5 bytes of "-fake". This is no decodable
    // image, so getting the same bytes back shows that they were passed on and not encoded anew.
    const QByteArray png("\x89PNG\r\n\x1a\n-fake", 13);
    desktopServices().clipboard->setPng(png);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("image/png"), png);
}

TEST_F(ControllerFrames, SaveFrameSuggestsTitleAndTimeAndWritesThePng) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    ASSERT_TRUE(pauseAt(c, 4));
    QTemporaryDir folder;
    const QString destination = folder.filePath("frame.png");

    // Cancelled: nothing written, no feedback. (Right after a seek the picture may not be
    // on screen yet; that answer is a beep without a panel.)
    ASSERT_TRUE(waitUntil([&] {
        // The answer queue is still empty, so the panel reports a cancel. A recorded name proves
        // that the panel was reached and that a picture was there to save.
        if (rig.panels->suggestedNames.isEmpty() && c.runningJobs() == 0) {
            c.saveFrame();
        }
        return !rig.panels->suggestedNames.isEmpty();
    }));
    // Built from the file name without its extension and the position: 4 s becomes 0.00.04.
    EXPECT_EQ(rig.panels->suggestedNames[0], "clip 0.00.04.png");
    // Any write still under way would finish here, before the checks that follow.
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(QFile::exists(destination));

    rig.panels->destinationAnswers.push_back(destination);
    // No retry is needed: the clip is still paused on the picture that the cancelled attempt
    // found.
    c.saveFrame();
    ASSERT_TRUE(waitUntil([&] { return c.toast() && c.toast()->text == "Frame saved"; }));
    EXPECT_EQ(c.toast()->systemImage, "checkmark.circle.fill");
    EXPECT_EQ(QImage(destination, "PNG").size(), QSize(320, 240));

    // The subfolder does not exist, so the panel's answer is accepted but the write fails, which
    // must end in an alert.
    rig.panels->destinationAnswers.push_back(folder.filePath("no-such-folder/frame.png"));
    c.saveFrame();
    ASSERT_TRUE(waitUntil([&] { return c.alert().has_value(); }));
    EXPECT_EQ(c.alert()->title, "The frame couldn’t be saved.");
    EXPECT_FALSE(c.alert()->messageText().isEmpty());
}

TEST_F(ControllerFrames, WithoutAPictureSaveAndCopyOnlyBeep) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    // An audio-only file: media is open, yet there is no picture to export.
    ASSERT_TRUE(rig.openAndWait({"tone.m4a"}));
    c.copyFrame();
    c.saveFrame();
    // One beep for each call. The checks after settling make sure that neither call went on to a
    // panel, the clipboard or a toast.
    ASSERT_TRUE(waitUntil([&] { return rig.beeper->beeps == 2; }));
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(rig.panels->suggestedNames.isEmpty());
    EXPECT_FALSE(rig.clipboard->png);
    EXPECT_FALSE(c.toast());
}

TEST_F(ControllerFrames, SubtitleFilesAreLoadedIntoTheOpenFileOrRejected) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    c.presentSubtitlePanel();
    EXPECT_TRUE(rig.panels->subtitleStartFolders.isEmpty()) << "no file, no panel";

    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    rig.panels->subtitleAnswers.push_back(test::mediaUrl("subs.srt"));
    c.presentSubtitlePanel();
    ASSERT_EQ(rig.panels->subtitleStartFolders.size(), 1);
    // QDir::canonicalPath() is the folder itself, while QFileInfo::canonicalPath() is the folder
    // holding the file. Both resolve symbolic links, so a linked temporary folder still compares
    // equal.
    EXPECT_EQ(QDir(rig.panels->subtitleStartFolders[0]).canonicalPath(),
              QFileInfo(test::mediaPath("clip.mp4")).canonicalPath());
    ASSERT_TRUE(waitUntil([&] { return c.toast() && c.toast()->text == "Subtitles: subs.srt"; }));
    EXPECT_EQ(c.toast()->systemImage, "captions.bubble.fill");
    // The toast and the engine's snapshot are separate signals, so the selection is waited for on
    // its own.
    EXPECT_TRUE(waitUntil(
        [&] { return c.snapshot().subtitle == SubtitleSelection::external("subs.srt"); }));

    c.selectSubtitlesOff();
    EXPECT_TRUE(waitUntil([&] { return c.snapshot().subtitle == SubtitleSelection::off(); }));

    // The failure is shown to the user and logged once for whoever reads the log.
    test::LogCapture log(QStringLiteral("orvanto.controller"));
    // These are 512 bytes of value 1, with no cue to find. The log capture starts just before, so
    // warnings from the earlier load are not counted.
    rig.panels->subtitleAnswers.push_back(test::mediaUrl("notsubs.srt"));
    c.presentSubtitlePanel();
    ASSERT_TRUE(waitUntil([&] { return c.alert().has_value(); }));
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.warnings[0].startsWith("loading a subtitle file failed: "))
        << log.warnings[0].toStdString();
    EXPECT_EQ(c.alert()->title, "“notsubs.srt” couldn’t be used as subtitles.");
    EXPECT_EQ(c.alert()->message, "Orvanto reads text subtitles such as SRT, ASS/SSA and WebVTT.");
}

} // namespace
} // namespace orvanto
