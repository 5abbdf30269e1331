// Under the software scene graph, where the shader draws nothing, the video item shows the
// picture converted, scaled and tone-mapped on the CPU. Qt picks the scene graph once per
// process, so each test runs itself again in a child process with QT_QUICK_BACKEND=software
// and checks the child. Also here: when the program chooses that scene graph itself.

#include "window/VideoScene.h"
#include "window/WindowTestSupport.h"

#include "Orvanto/MediaValues.h"
#include "Window/RendererProbe.h"

#include <QProcessEnvironment>
#include <QSGRendererInterface>

namespace orvanto::test {
namespace {

constexpr char kChildMarker[] = "ORVANTO_VIDEO_SOFTWARE_CHILD";

// In the parent: runs the current test in a child under the software scene graph, checks it
// passed and returns true (the caller returns). In the child: false, the caller tests.
bool ranInSoftwareChild() {
    if (qEnvironmentVariableIsSet(kChildMarker)) {
        return false;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        QString::fromLatin1(info->test_suite_name()) + '.' + QString::fromLatin1(info->name());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name});
    EXPECT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return true;
}

// Opens `path` in `scene`, which must draw with the software scene graph, and turns the
// picture by the stream's rotation.
bool openInSoftware(VideoScene& scene, const QString& path) {
    if (scene.window().rendererInterface()->graphicsApi() != QSGRendererInterface::Software ||
        !scene.open(path)) {
        return false;
    }
    scene.item().setVideoRotation(scene.rotationOfActiveVideo());
    return true;
}

TEST(VideoItemSoftware, ShowsTheCpuConvertedPictureTurnedInItsLetterbox) {
    if (ranInSoftwareChild()) {
        return;
    }
    // Turned a quarter, so the letterbox is there too.
    VideoScene scene(640, 480);
    const QString path = fixture(QStringLiteral("video/quad-rotate-90.mp4"));
    ASSERT_TRUE(openInSoftware(scene, path));
    const QImage reference = ffmpegPicture(path);
    const QRectF shown(140, 0, 360, 480);
    const QImage frame = scene.grabWhen([&](const QImage& f) {
        return colourDistance(f.pixel(230, 120), reference.pixel(60, 80)) <= 8;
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
    // The picture is drawn in bands of 128 rows: no row is missing or out of place at their
    // edges (a gap would show the black behind the picture).
    for (const int row : {0, 127, 128, 129, 255, 256, 257, 383, 384, 385, 479}) {
        for (const qreal across : {0.25, 0.75}) {
            const QRgb expected = reference.pixel(
                static_cast<int>(across * reference.width()),
                static_cast<int>((row + 0.5) / shown.height() * reference.height()));
            const QRgb actual =
                frame.pixel(static_cast<int>(shown.x() + across * shown.width()), row);
            EXPECT_LE(colourDistance(expected, actual), 8)
                << "row " << row << ": " << describe(expected) << " vs " << describe(actual);
        }
    }
    EXPECT_LE(colourDistance(frame.pixel(70, 240), qRgb(0, 0, 0)), 2);
}

// The same tone mapping as the shader's, done on the CPU.
TEST(VideoItemSoftware, ToneMapsHdr10KeepingWhiteAndHighlights) {
    const QString path = fixture(QStringLiteral("video/hdr10-patches.mkv"));
    if (!QFile::exists(path)) {
        GTEST_SKIP() << "no HEVC encoder made the HDR10 fixture";
    }
    if (ranInSoftwareChild()) {
        return;
    }
    VideoScene scene(768, 256);
    ASSERT_TRUE(openInSoftware(scene, path));
    expectToneMappedPatches(scene.grabWhen([](const QImage& f) {
        // Reference white has arrived.
        return qGreen(f.pixel(64 + 2 * 128, 128)) > 150 && qRed(f.pixel(64 + 2 * 128, 128)) > 150;
    }));
}

// The item converts into two images in turn instead of a new one per picture: each new
// picture still replaces the one on screen. Stepping between the white first frame of the
// flash file and the black second one goes through both images twice.
TEST(VideoItemSoftware, EachNewPictureReplacesTheShownOneWhileItsImagesAreReused) {
    if (ranInSoftwareChild()) {
        return;
    }
    VideoScene scene(320, 240);
    ASSERT_TRUE(openInSoftware(scene, fixture(QStringLiteral("flash-beep.mkv"))));
    PlayerController& controller = scene.controller();
    const auto phase = [&] {
        return SnapshotValue(controller.snapshot()).phase();
    };
    if (phase() == QLatin1String("playing")) {
        controller.togglePlayPause();
    }
    ASSERT_TRUE(waitUntil([&] { return phase() == QLatin1String("paused"); }));
    controller.seek(0);
    const auto centre = [](const QImage& frame) {
        return frame.pixel(160, 120);
    };
    const auto shows = [&](QRgb colour) {
        const QImage frame = scene.grabWhen(
            [&](const QImage& f) { return colourDistance(centre(f), colour) <= 24; }, 10000);
        return colourDistance(centre(frame), colour) <= 24;
    };
    ASSERT_TRUE(shows(qRgb(255, 255, 255))) << "the first frame is white";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        controller.stepFrame(true);
        EXPECT_TRUE(shows(qRgb(0, 0, 0))) << "the second frame is black";
        controller.stepFrame(false);
        EXPECT_TRUE(shows(qRgb(255, 255, 255))) << "back on the white first frame";
    }
}

// The software scene graph is chosen where OpenGL could only be a software rasteriser, and
// never against an explicit choice.
TEST(SceneGraphChoice, SoftwareWhereOpenGlHasNoGpu) {
    using RendererProbe::SceneGraph;
    struct Case {
        const char* what;
        RendererProbe::SceneGraphInputs inputs;
        SceneGraph expected;
    };
    const auto inputs = [](QString override, bool qtChosen, bool softwareGl, QString platform,
                           bool direct) {
        RendererProbe::SceneGraphInputs i;
        i.override = std::move(override);
        i.qtBackendChosen = qtChosen;
        i.softwareGlForced = softwareGl;
        i.platform = std::move(platform);
        i.directRendering = direct;
        return i;
    };
    const Case cases[] = {
        {"X11 with a GPU", inputs({}, false, false, "xcb", true), SceneGraph::qtDefault},
        {"X11 without DRI", inputs({}, false, false, "xcb", false), SceneGraph::software},
        {"Wayland without a render node", inputs({}, false, false, "wayland", false),
         SceneGraph::software},
        {"Wayland with a GPU", inputs({}, false, false, "wayland-egl", true),
         SceneGraph::qtDefault},
        {"software OpenGL forced", inputs({}, false, true, "xcb", true), SceneGraph::software},
        {"user chose Qt's back end", inputs({}, true, true, "xcb", false), SceneGraph::qtDefault},
        {"asked for OpenGL", inputs("opengl", false, true, "xcb", false), SceneGraph::qtDefault},
        {"asked for software", inputs("software", false, false, "xcb", true), SceneGraph::software},
        {"offscreen draws in software already", inputs({}, false, true, "offscreen", false),
         SceneGraph::qtDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RendererProbe::chooseSceneGraph(c.inputs), c.expected) << c.what;
    }
}

} // namespace
} // namespace orvanto::test
