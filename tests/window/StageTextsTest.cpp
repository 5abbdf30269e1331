// What the stage writes: the window title, the title strip's stream line and playlist badge,
// the audio-only artwork's artist, the opening overlay and the toast.

#include "WindowRig.h"

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

QString textOf(WindowRig& rig, const QString& name) {
    QObject* object = rig.find(name);
    return object ? object->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

TEST(StageTexts, WindowTitleFollowsTheFileFromTheMomentItOpens) {
    WindowRig rig;
    EXPECT_EQ(rig.window()->title(), QStringLiteral("Orvanto"));

    // Recorded at the moment the opening name appears, before the file is open.
    QString titleWhileOpening;
    QString controllerTitleWhileOpening;
    QObject::connect(rig.controller.get(), &PlayerController::openingNameChanged, rig.window(),
                     [&] {
                         if (rig.controller->openingName()) {
                             QCoreApplication::processEvents();
                             titleWhileOpening = rig.window()->title();
                             controllerTitleWhileOpening = rig.controller->title();
                         }
                     });
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    EXPECT_FALSE(titleWhileOpening.isEmpty());
    EXPECT_EQ(titleWhileOpening, controllerTitleWhileOpening);
    EXPECT_EQ(rig.window()->title(), rig.controller->title());
    EXPECT_EQ(textOf(rig, QStringLiteral("titleText")), rig.controller->title());
    const QString line = textOf(rig, QStringLiteral("subtitleLineText"));
    EXPECT_TRUE(line.contains(QStringLiteral(" · H264 · AAC "))) << line.toStdString();

    rig.controller->closeMedia();
    EXPECT_TRUE(waitUntil([&] { return rig.window()->title() == QStringLiteral("Orvanto"); }));
}

TEST(StageTexts, PlaylistBadgeShowsThePositionOnlyForTwoOrMoreFiles) {
    WindowRig rig;
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    QQuickItem* badge = rig.item(QStringLiteral("positionBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());

    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4")),
                                 fixtureUrl(QStringLiteral("vp9-opus.webm")),
                                 fixtureUrl(QStringLiteral("vorbis.ogg"))}));
    badge = rig.item(QStringLiteral("positionBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(textOf(rig, QStringLiteral("positionBadgeText")), QStringLiteral("1 of 3"));
    rig.controller->play(1);
    EXPECT_TRUE(waitUntil([&] {
        return textOf(rig, QStringLiteral("positionBadgeText")) == QStringLiteral("2 of 3");
    }));
}

TEST(StageTexts, AudioOnlyFileShowsTitleAndArtist) {
    WindowRig rig;
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("mp3-cover.mp3"))}));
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
    EXPECT_TRUE(rig.announcer->texts.contains(QStringLiteral("Copied")));
    rig.controller->showToast(QStringLiteral("speaker.wave.2.fill"), QStringLiteral("Volume 55 %"));
    EXPECT_TRUE(waitUntil(
        [&] { return textOf(rig, QStringLiteral("toastText")) == QStringLiteral("Volume 55 %"); }));
}

} // namespace
} // namespace orvanto::test
