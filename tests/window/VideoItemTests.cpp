// The video item in a real window (X11, Mesa's software OpenGL) with the real controller and
// engine on generated media: grabbed pixels against the ffmpeg tool's own conversion of the
// same frame.

#include "window/VideoScene.h"
#include "window/WindowTestSupport.h"

#include "Window/video/VideoColor.h"
#include "Window/video/VideoItem.h"
#include "Window/video/VideoNodes.h"

#include "Orvanto/PlayerController.h"

#include "MediaPlatform/DisplayLayer.h"
#include "MediaPlatform/PixelBufferPool.h"
#include "MediaPlatform/RenderTargets.h"

#include <QUrl>

#include <cstring>
#include <utility>
#include <vector>

namespace orvanto::test {
namespace {

// Compares `frame` (the window) where `picture` (the expected upright picture, any size) is
// shown fitted in `shown`, at points given as fractions of the picture.
void expectPictureAt(const QImage& frame, const QRectF& shown, const QImage& picture,
                     const std::vector<QPointF>& points, int tolerance) {
    ASSERT_FALSE(picture.isNull());
    for (const QPointF& p : points) {
        const QPoint inPicture(static_cast<int>(p.x() * picture.width()),
                               static_cast<int>(p.y() * picture.height()));
        const QPoint inFrame(static_cast<int>(shown.x() + p.x() * shown.width()),
                             static_cast<int>(shown.y() + p.y() * shown.height()));
        const QRgb expected = picture.pixel(inPicture);
        const QRgb actual = frame.pixel(inFrame);
        EXPECT_LE(colourDistance(expected, actual), tolerance)
            << "at " << p.x() << "," << p.y() << ": expected " << describe(expected) << ", drew "
            << describe(actual);
    }
}

// Centres of the eight 40-pixel bars of the bars fixtures, half-way down.
std::vector<QPointF> barCentres(int bars = 8) {
    std::vector<QPointF> points;
    for (int i = 0; i < bars; ++i) {
        points.emplace_back((i + 0.5) / bars, 0.5);
    }
    return points;
}

const std::vector<QPointF> kQuadrantCentres = {
    {0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

// Every case once per way SDR pictures can reach the software rasteriser these tests draw
// on: scaled on the CPU, and as plane textures converted by the shader (a hardware GPU's way).
template <typename Case, std::size_t N>
std::vector<std::pair<SoftwareRasterUpload, Case>> eachUpload(const Case (&cases)[N]) {
    std::vector<std::pair<SoftwareRasterUpload, Case>> rounds;
    for (SoftwareRasterUpload upload :
         {SoftwareRasterUpload::scaledOnCpu, SoftwareRasterUpload::planes}) {
        for (const Case& c : cases) {
            rounds.emplace_back(upload, c);
        }
    }
    return rounds;
}

// Draws with `upload` for its scope, then goes back to the default.
class UploadChoice {
public:
    explicit UploadChoice(SoftwareRasterUpload upload)
        : trace_(__FILE__, __LINE__,
                 upload == SoftwareRasterUpload::planes ? "plane textures" : "scaled on the CPU") {
        setSoftwareRasterUpload(upload);
    }
    ~UploadChoice() { setSoftwareRasterUpload(SoftwareRasterUpload::scaledOnCpu); }
    UploadChoice(const UploadChoice&) = delete;
    UploadChoice& operator=(const UploadChoice&) = delete;

private:
    testing::ScopedTrace trace_;
};

void expectLetterboxBlack(const QImage& frame, QPoint at) {
    EXPECT_LE(colourDistance(frame.pixel(at), qRgb(0, 0, 0)), 2)
        << "letterbox at " << at.x() << "," << at.y() << " is " << describe(frame.pixel(at));
}

// Bound from QML, the item follows the controller's render targets: each open brings a new
// display layer, closing leaves none.
TEST(VideoItem, FollowsTheControllersDisplayLayerFromQml) {
    QmlWindow scene("import QtQuick\nimport Orvanto.Window\n"
                    "Window { width: 320; height: 240; visible: true; property QtObject player\n"
                    "  VideoItem { objectName: \"video\"; anchors.fill: parent;"
                    " controller: player } }\n");
    auto* item = scene.find<VideoItem>(QStringLiteral("video"));
    ASSERT_TRUE(item && scene.exposed());
    PlayerController::Options options;
    options.installKeyRouter = false;
    PlayerController controller(std::move(options));
    scene.window()->setProperty("player", QVariant::fromValue<QObject*>(&controller));
    ASSERT_EQ(item->controller(), &controller);
    EXPECT_EQ(item->displayLayer(), nullptr);

    std::shared_ptr<DisplayLayer> previous;
    for (const char* file : {"one-frame.mp4", "orange-2x2.mkv"}) {
        SCOPED_TRACE(file);
        controller.open({QUrl::fromLocalFile(fixture(QStringLiteral("video/") + file))});
        ASSERT_TRUE(waitUntil([&] {
            return controller.runningJobs() == 0 && controller.hasMedia() && item->displayLayer() &&
                   item->displayLayer() != previous;
        }));
        ASSERT_TRUE(controller.renderTargets());
        EXPECT_EQ(item->displayLayer(), controller.renderTargets()->displayLayer);
        previous = item->displayLayer();
    }
    controller.closeMedia();
    EXPECT_TRUE(waitUntil([&] { return item->displayLayer() == nullptr; }));
    controller.tearDown(false);
    waitUntil([&] { return controller.runningJobs() == 0 && !controller.hasEngine(); });
}

// Each matrix and range, 8 and 10 bit, as the decoder hands them over (NV12 and P010), is
// drawn within a few code values of ffmpeg's own conversion.
TEST(VideoItem, ColourBarsMatchFfmpegThroughEachMatrixAndRange) {
    struct Case {
        const char* file;
        const char* matrix; // ffmpeg's scale filter names
        const char* range;
    };
    const Case cases[] = {
        {"bars-bt601-tv-8.mkv", "bt601", "tv"},  {"bars-bt601-pc-8.mkv", "bt601", "pc"},
        {"bars-bt709-tv-8.mkv", "bt709", "tv"},  {"bars-bt709-pc-8.mkv", "bt709", "pc"},
        {"bars-bt709-tv-10.mkv", "bt709", "tv"}, {"bars-bt2020-tv-10.mkv", "bt2020", "tv"},
        {"bars-bt601-pc-10.mkv", "bt601", "pc"},
    };
    VideoScene scene(640, 480);
    for (const auto& [upload, c] : eachUpload(cases)) {
        SCOPED_TRACE(c.file);
        const UploadChoice chosen(upload);
        const QString path = fixture(QStringLiteral("video/") + c.file);
        ASSERT_TRUE(scene.open(path));
        const QImage reference = ffmpegPicture(
            path, QStringLiteral("scale=in_color_matrix=%1:in_range=%2:flags=accurate_rnd")
                      .arg(c.matrix, c.range));
        // The file's own bars, not the previous file's: its first bar is grey.
        const QImage frame = scene.grabWhen([&](const QImage& f) {
            return colourDistance(f.pixel(40, 240), reference.pixel(20, 120)) <= 6;
        });
        expectPictureAt(frame, QRectF(0, 0, 640, 480), reference, barCentres(), 4);
    }
}

// Planar 4:2:0 (three textures, 8 and 16 bit) and BGRA given to the display layer directly.
TEST(VideoItem, PlanarAndPackedPicturesMatchFfmpeg) {
    struct Case {
        const char* file;
        const char* ffmpegFormat;
        PixelFormat format;
        YCbCrMatrix matrix;
        const char* referenceFilter;
    };
    const Case cases[] = {
        {"bars-bt709-tv-8.mkv", "yuv420p", PixelFormat::yuv420p, YCbCrMatrix::bt709,
         "scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd"},
        {"bars-bt2020-tv-10.mkv", "yuv420p10le", PixelFormat::yuv420p10, YCbCrMatrix::bt2020,
         "scale=in_color_matrix=bt2020:in_range=tv:flags=accurate_rnd"},
        {"bars-bt601-tv-8.mkv", "bgra", PixelFormat::bgra, YCbCrMatrix::unspecified,
         "scale=in_color_matrix=bt601:in_range=tv:flags=accurate_rnd"},
    };
    QmlWindow scene(sceneQml(640, 480));
    auto* item = scene.find<VideoItem>(QStringLiteral("video"));
    ASSERT_TRUE(item && scene.exposed());
    for (const auto& [upload, c] : eachUpload(cases)) {
        SCOPED_TRACE(c.file);
        const UploadChoice chosen(upload);
        const QString path = fixture(QStringLiteral("video/") + c.file);
        // BGRA from ffmpeg is already RGB: the reference for it is the same conversion.
        const QByteArray raw = c.format == PixelFormat::bgra
                                   ? QByteArray()
                                   : ffmpegRawFrame(path, QString::fromLatin1(c.ffmpegFormat));
        const QImage reference = ffmpegPicture(path, QString::fromLatin1(c.referenceFilter));
        auto pool = PixelBufferPool::create({c.format, 320, 240, false});
        PixelBufferRef buffer = pool->createPixelBuffer();
        ASSERT_TRUE(buffer);
        if (c.format == PixelFormat::bgra) {
            const QImage bgra = reference.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < 240; ++y) {
                std::memcpy(buffer->planeData(0) + y * buffer->bytesPerRow(0), bgra.scanLine(y),
                            320 * 4);
            }
        } else {
            const char* from = raw.constData();
            for (int plane = 0; plane < buffer->planeCount(); ++plane) {
                const std::size_t rowBytes = static_cast<std::size_t>(buffer->planeWidth(plane)) *
                                             PixelBuffer::bytesPerSample(c.format);
                for (int y = 0; y < buffer->planeHeight(plane); ++y) {
                    std::memcpy(buffer->planeData(plane) + y * buffer->bytesPerRow(plane), from,
                                rowBytes);
                    from += rowBytes;
                }
            }
            ASSERT_EQ(from, raw.constData() + raw.size());
        }
        ColorAttachments tags;
        tags.matrix = c.matrix;
        buffer->setAttachments(tags);
        auto now = std::make_shared<std::atomic<std::int64_t>>(0);
        RenderTargets targets =
            RenderTargets::makeWithoutAudioDevice([now] { return now->load(); });
        VideoSample sample;
        sample.pixelBuffer = buffer;
        sample.presentationTime = MediaTime::zero();
        sample.duration = MediaTime{9000, MediaTime::kVideoTimescale};
        targets.videoRenderer->enqueue(std::move(sample));
        item->setDisplayLayer(targets.displayLayer);
        QImage frame;
        waitUntil([&] {
            frame = scene.window()->grabWindow();
            return colourDistance(frame.pixel(40, 240), reference.pixel(20, 120)) <= 6;
        });
        expectPictureAt(frame, QRectF(0, 0, 640, 480), reference, barCentres(), 4);
        item->setDisplayLayer(nullptr);
    }
}

// Turned by the stream's rotation the way ffmpeg turns it upright, letterboxed in black;
// pixels twice as wide as high are shown twice as wide.
TEST(VideoItem, TurnsAndStretchesThePictureLikeFfmpegInABlackLetterbox) {
    struct Case {
        const char* file;
        const char* referenceFilter;
        QRectF shown;     // where the picture must land in the 640x480 window
        QPoint letterbox; // a point outside it
    };
    const Case cases[] = {
        {"quad-rotate-90.mp4", "", QRectF(140, 0, 360, 480), QPoint(70, 240)},
        {"quad-rotate-180.mp4", "", QRectF(0, 0, 640, 480), QPoint(-1, -1)},
        {"quad-rotate-270.mp4", "", QRectF(140, 0, 360, 480), QPoint(570, 240)},
        {"quad-anamorphic.mp4", "scale=iw*sar:ih", QRectF(0, 120, 640, 240), QPoint(320, 60)},
    };
    VideoScene scene(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = fixture(QStringLiteral("video/") + c.file);
        ASSERT_TRUE(scene.open(path));
        scene.item().setVideoRotation(scene.rotationOfActiveVideo());
        const QImage reference = ffmpegPicture(path, QString::fromLatin1(c.referenceFilter));
        const QPoint topLeft(static_cast<int>(c.shown.x() + c.shown.width() / 4),
                             static_cast<int>(c.shown.y() + c.shown.height() / 4));
        const QImage frame = scene.grabWhen([&](const QImage& f) {
            return colourDistance(f.pixel(topLeft), reference.pixel(reference.width() / 4,
                                                                    reference.height() / 4)) <= 8;
        });
        expectPictureAt(frame, c.shown, reference, kQuadrantCentres, 8);
        if (c.letterbox.x() >= 0) {
            expectLetterboxBlack(frame, c.letterbox);
        }
    }
}

// An HDR10 pattern is tone-mapped by the shader.
TEST(VideoItem, ToneMapsHdr10KeepingWhiteAndHighlights) {
    const QString path = fixture(QStringLiteral("video/hdr10-patches.mkv"));
    if (!QFile::exists(path)) {
        GTEST_SKIP() << "no HEVC encoder made the HDR10 fixture";
    }
    VideoScene scene(768, 256);
    ASSERT_TRUE(scene.open(path));
    expectToneMappedPatches(scene.grabPicture());
}

// The peak the tone mapping compresses from: the content's brightest pixel when the stream
// states it, else its mastering display's peak, else 1000 cd/m²; never below SDR white.
TEST(VideoColor, HdrPeakComesFromTheStreamsLightLevels) {
    struct Case {
        const char* what;
        std::optional<double> mastering;
        std::optional<double> maxCLL;
        double peak;
    };
    const Case cases[] = {
        {"nothing stated", std::nullopt, std::nullopt, 1000},
        {"mastering display only", 4000, std::nullopt, 4000},
        {"content light level first", 4000, 600, 600},
        {"a zero content level is unstated", 2000, 0, 2000},
        {"never below SDR white", std::nullopt, 50, kSdrWhiteNits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColorAttachments tags;
        if (c.mastering) {
            tags.masteringDisplay = MasteringDisplay{};
            tags.masteringDisplay->maxLuminance = *c.mastering;
        }
        if (c.maxCLL) {
            tags.contentLightLevel = ContentLightLevel{*c.maxCLL, 0};
        }
        EXPECT_DOUBLE_EQ(hdrPeakNits(tags), c.peak);
    }
    // The PQ curve's ends and its 100 cd/m² point (signal 0.508).
    EXPECT_NEAR(pqFromNits(10000), 1.0, 1e-9);
    EXPECT_NEAR(pqFromNits(100), 0.5081, 1e-4);
    EXPECT_NEAR(nitsFromPQ(pqFromNits(203)), 203, 1e-6);
}

// Odd and tiny sizes and a size change mid-file are drawn; rows follow the buffer's stride.
TEST(VideoItem, DrawsOddSizesTinyPicturesAndSizeChanges) {
    {
        SCOPED_TRACE("853x480 at one to one: bars stay upright from top to bottom");
        VideoScene scene(853, 480);
        const QString path = fixture(QStringLiteral("video/bars-853x480.mkv"));
        ASSERT_TRUE(scene.open(path));
        const QImage reference = ffmpegPicture(path, QStringLiteral("scale=flags=accurate_rnd"));
        const QImage frame = scene.grabPicture();
        std::vector<QPointF> points;
        for (double y : {0.02, 0.5, 0.98}) {
            for (int bar = 0; bar < 8; ++bar) {
                points.emplace_back((bar * 107 + 50) / 853.0, y);
            }
        }
        expectPictureAt(frame, QRectF(0, 0, 853, 480), reference, points, 4);
    }
    {
        SCOPED_TRACE("2x2 and one picture");
        VideoScene scene(320, 240);
        for (const char* file : {"orange-2x2.mkv", "one-frame.mp4"}) {
            const QString path = fixture(QStringLiteral("video/") + file);
            ASSERT_TRUE(scene.open(path));
            const QImage reference = ffmpegPicture(path);
            const QImage frame = scene.grabWhen([&](const QImage& f) {
                return colourDistance(f.pixel(80, 60), reference.pixel(reference.width() / 4,
                                                                       reference.height() / 4)) <=
                       8;
            });
            expectPictureAt(frame, QRectF(0, 0, 320, 240), reference, kQuadrantCentres, 8);
        }
    }
    {
        SCOPED_TRACE("320x240 red, then 480x270 blue letterboxed");
        VideoScene scene(640, 480);
        ASSERT_TRUE(scene.open(fixture(QStringLiteral("video/size-change.ts"))));
        const auto near = [](QRgb a, QRgb b) {
            return colourDistance(a, b) <= 24;
        };
        const QImage red = scene.grabWhen([&](const QImage& f) {
            return near(f.pixel(320, 240), qRgb(255, 0, 0)) && near(f.pixel(4, 4), qRgb(255, 0, 0));
        });
        EXPECT_TRUE(near(red.pixel(4, 4), qRgb(255, 0, 0))) << describe(red.pixel(4, 4));
        const QImage blue = scene.grabWhen(
            [&](const QImage& f) { return near(f.pixel(320, 240), qRgb(0, 0, 255)); });
        EXPECT_TRUE(near(blue.pixel(320, 240), qRgb(0, 0, 255))) << describe(blue.pixel(320, 240));
        // 16:9 in 4:3: 360 rows of picture between bands of 60.
        expectLetterboxBlack(blue, QPoint(320, 30));
        expectLetterboxBlack(blue, QPoint(320, 450));
        EXPECT_TRUE(near(blue.pixel(320, 70), qRgb(0, 0, 255))) << describe(blue.pixel(320, 70));
    }
}

// Frames come while pictures come due and stop when nothing changes: a paused picture asks
// for no more frames.
TEST(VideoItem, DrawsWhilePicturesComeDueAndNothingWhilePaused) {
    VideoScene scene(320, 240);
    // Ten seconds of thirty pictures a second.
    ASSERT_TRUE(scene.open(fixture(QStringLiteral("gop2s-10s.mp4"))));
    const int atStart = scene.item().framesDrawn();
    EXPECT_TRUE(waitUntil([&] { return scene.item().framesDrawn() >= atStart + 10; }));
    scene.controller().togglePlayPause();
    ASSERT_TRUE(waitUntil(
        [&] { return scene.controller().snapshot().phase.is(PlaybackPhase::Kind::paused); }));
    spin(300);
    const int paused = scene.item().framesDrawn();
    spin(700);
    EXPECT_EQ(scene.item().framesDrawn(), paused);
}

} // namespace
} // namespace orvanto::test
