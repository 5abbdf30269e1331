// Under the software scene graph, where the shader draws nothing, the video item shows the
// picture converted on the CPU. Qt picks the scene graph once per process, so the test runs
// itself again in a child process with QT_QUICK_BACKEND=software and checks the child.

#include "window/WindowTestSupport.h"

#include "Window/video/VideoItem.h"

#include "Orvanto/PlayerController.h"

#include <QProcessEnvironment>
#include <QSGRendererInterface>
#include <QUrl>

namespace orvanto::test {
namespace {

constexpr char kChildMarker[] = "ORVANTO_VIDEO_SOFTWARE_CHILD";

TEST(VideoItemSoftware, ShowsTheCpuConvertedPicture) {
    if (!qEnvironmentVariableIsSet(kChildMarker)) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=VideoItemSoftware.ShowsTheCpuConvertedPicture")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    QmlWindow scene("import QtQuick\nimport Orvanto.Window\n"
                    "Window { width: 640; height: 480; visible: true; color: \"magenta\"\n"
                    "  VideoItem { objectName: \"video\"; anchors.fill: parent } }\n");
    auto* item = scene.find<VideoItem>(QStringLiteral("video"));
    ASSERT_TRUE(item && scene.exposed());
    ASSERT_EQ(scene.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    PlayerController::Options options;
    options.installKeyRouter = false;
    PlayerController controller(std::move(options));
    item->setController(&controller);

    // Turned a quarter, so the letterbox is there too.
    const QString path = fixture(QStringLiteral("video/quad-rotate-90.mp4"));
    controller.open({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(waitUntil([&] { return controller.hasMedia() && item->displayLayer(); }));
    const auto video = controller.activeVideo();
    ASSERT_TRUE(video && video->video);
    item->setVideoRotation(video->video->rotation);
    const QImage reference = ffmpegPicture(path);
    const QRectF shown(140, 0, 360, 480);
    QImage frame;
    waitUntil([&] {
        frame = scene.window()->grabWindow();
        return !frame.isNull() &&
               colourDistance(frame.pixel(230, 120), reference.pixel(60, 80)) <= 8;
    });
    for (QPointF p :
         {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        const QRgb expected = reference.pixel(static_cast<int>(p.x() * reference.width()),
                                              static_cast<int>(p.y() * reference.height()));
        const QRgb actual = frame.pixel(static_cast<int>(shown.x() + p.x() * shown.width()),
                                        static_cast<int>(shown.y() + p.y() * shown.height()));
        EXPECT_LE(colourDistance(expected, actual), 8)
            << describe(expected) << " vs " << describe(actual);
    }
    EXPECT_LE(colourDistance(frame.pixel(70, 240), qRgb(0, 0, 0)), 2);

    controller.tearDown(false);
    waitUntil([&] { return controller.runningJobs() == 0 && !controller.hasEngine(); });
}

} // namespace
} // namespace orvanto::test
