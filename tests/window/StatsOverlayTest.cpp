// The statistics overlay: its rows from fixed statistics (conditions and formats), values
// updated in place, the sparkline's geometry and texts, and in the real window, made only
// while shown.

#include "WindowRig.h"

#include "panels/BitrateSparkline.h"
#include "panels/StatsModel.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

using panels::BitrateSparkline;
using panels::StatsModel;

// The overlay on a window of its own, with no controller: the test gives it its values.
class StatsOverlay : public ::testing::Test {
protected:
    StatsOverlay()
        : scene(R"(
import QtQuick
import Orvanto.Window
Window {
    width: 400; height: 500; visible: true; color: "black"
    StatsOverlay { objectName: "overlay"; x: 20; y: 20; controller: null }
})") {}

    // A fatal failure here makes GoogleTest skip the test body, so the tests use both pointers
    // without checking them again.
    void SetUp() override {
        ASSERT_TRUE(scene.exposed());
        model = scene.find<StatsModel>(QStringLiteral("statsModel"));
        sparkline = scene.find<BitrateSparkline>(QStringLiteral("bitrateSparkline"));
        ASSERT_NE(model, nullptr);
        ASSERT_NE(sparkline, nullptr);
    }

    // The rows as drawn: "label|value" per row item, in order.
    QStringList drawnRows() const {
        QList<QQuickItem*> rows;
        collect(scene.window()->contentItem(), rows);
        // The tree walk's order need not be the order on screen. Since y() is relative to the
        // parent, sorting by it is right only while the rows are siblings.
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList out;
        for (QQuickItem* row : rows) {
            out << row->property("label").toString() + "|" + row->property("value").toString();
        }
        return out;
    }

    // Walks the visual tree depth first and appends to the list without clearing it, so callers
    // pass an empty one.
    static void collect(QQuickItem* item, QList<QQuickItem*>& out) {
        if (item->objectName() == "statsRow") {
            out << item;
        }
        for (QQuickItem* child : item->childItems()) {
            collect(child, out);
        }
    }

    QmlWindow scene;
    // Both pointers refer to objects inside the scene, which owns them; they stay null until SetUp
    // has found them.
    StatsModel* model = nullptr;
    BitrateSparkline* sparkline = nullptr;
};

// Values are picked so that formatting shows: 12.3456 s becomes 12.346, 1.234 ms becomes 1.23,
// 23.96 becomes 24.0 and 734000 bytes become 734 KB, in thousands. Tests alter their own copy.
PlaybackSnapshot fullSnapshot() {
    PlaybackSnapshot s;
    s.time = 12.3456;
    s.rate = 1.5f;
    PlaybackStats& t = s.stats;
    t.videoDecoder = "h264 · software, 4 threads";
    t.audioDecoder = "aac";
    t.audioOutput = "48 kHz · stereo · 32-bit float";
    t.framesDecoded = 420;
    t.framesDroppedLate = 3;
    t.rendererFramesDisplayed = 400;
    t.rendererFramesDropped = 2;
    t.decodeErrors = 0;
    t.averageDecodeMilliseconds = 1.234;
    t.renderedFPS = 23.96;
    t.videoBufferSeconds = 0.5;
    t.audioBufferSeconds = 1.25;
    t.queuedPackets = 37;
    t.queuedBytes = 734000;
    t.inputBitRate = 4500000;
    // The largest sample is in the middle and differs from the current rate of 4.5 Mb/s, so a peak
    // taken from the last sample or from inputBitRate would be noticed.
    t.inputBitRateHistory = {2000000, 8000000, 4000000};
    return s;
}

VideoDetails video1080() {
    VideoDetails v;
    v.width = 1920;
    v.height = 1080;
    // 24000 / 1001 is about 23.976, which the source rate shows with three decimals while the
    // measured rate has one.
    v.frameRate = 24000.0 / 1001.0;
    v.pixelFormat = "yuv420p";
    return v;
}

TEST_F(StatsOverlay, RowsFollowTheirConditionsAndFormats) {
    // The rows are read straight after show, with no wait, so the model has to have updated them
    // by the time it returns.
    model->show(fullSnapshot(), video1080());
    // Twelve rows: with no decode errors there is no Errors row, and the queue has no EOF mark.
    EXPECT_EQ(drawnRows(), (QStringList{
                               "Video|h264 · software, 4 threads",
                               "Resolution|1920×1080 yuv420p",
                               "Frame rate|24.0 shown / 23.976 source",
                               "Frames|420 decoded · 3 late-dropped",
                               "Renderer|400 displayed · 2 dropped",
                               "Decode time|1.23 ms/frame",
                               "Audio|aac",
                               "Output|48 kHz · stereo · 32-bit float",
                               "Position|12.346 s @ 1.5×",
                               "Buffer|video 0.50 s · audio 1.25 s",
                               "Queue|37 packets · 734 KB",
                               "Input|4.5 Mb/s",
                           }));

    // No renderer counts, no source frame rate, a first decode error, the end of the file.
    PlaybackSnapshot s = fullSnapshot();
    // Clearing the dropped count alone removes the whole Renderer row, although the displayed
    // count is still 400.
    s.stats.rendererFramesDropped.reset();
    s.stats.decodeErrors = 1;
    s.stats.demuxFinished = true;
    VideoDetails v = video1080();
    v.frameRate.reset();
    // Without a pixel format the space after the size remains, so the expected text below ends in
    // a blank.
    v.pixelFormat.reset();
    model->show(s, v);
    // Still twelve rows, as Renderer goes and Errors comes in between Queue and Input. An unknown
    // source rate turns into "?" and does not drop the Frame rate row.
    EXPECT_EQ(drawnRows(), (QStringList{
                               "Video|h264 · software, 4 threads",
                               "Resolution|1920×1080 ",
                               "Frame rate|24.0 shown / ? source",
                               "Frames|420 decoded · 3 late-dropped",
                               "Decode time|1.23 ms/frame",
                               "Audio|aac",
                               "Output|48 kHz · stereo · 32-bit float",
                               "Position|12.346 s @ 1.5×",
                               "Buffer|video 0.50 s · audio 1.25 s",
                               "Queue|37 packets · 734 KB · EOF",
                               "Errors|1 damaged packets skipped",
                               "Input|4.5 Mb/s",
                           }));

    // Nothing open: the rows that are always there.
    model->show(PlaybackSnapshot{}, std::nullopt);
    // Rows about a decoder, picture or output vanish without their values, while these four fall
    // back to zeros and a rate of 1×.
    EXPECT_EQ(drawnRows(),
              (QStringList{"Position|0.000 s @ 1×", "Buffer|video 0.00 s · audio 0.00 s",
                           "Queue|0 packets · 0 bytes", "Input|0 b/s"}));
}

TEST_F(StatsOverlay, ANewSnapshotUpdatesTheRowsInPlace) {
    model->show(fullSnapshot(), video1080());
    QList<QQuickItem*> before;
    collect(scene.window()->contentItem(), before);
    ASSERT_EQ(before.size(), 12);
    // A QPointer turns null when its item is destroyed. Raw pointers would dangle, and a new row
    // at the same address could pass for the old one.
    QList<QPointer<QQuickItem>> kept(before.begin(), before.end());

    PlaybackSnapshot s = fullSnapshot();
    // Just the time and the decoded count change, so the same twelve rows still apply and two of
    // them need new text.
    s.time = 13.5;
    s.stats.framesDecoded = 421;
    model->show(s, video1080());
    QList<QQuickItem*> after;
    collect(scene.window()->contentItem(), after);
    ASSERT_EQ(after.size(), 12);
    for (const QPointer<QQuickItem>& row : kept) {
        ASSERT_FALSE(row.isNull()) << "a row was re-created";
        // Together with the equal counts this shows that the rows are the same items, not old ones
        // left beside new ones.
        EXPECT_TRUE(after.contains(row.data()));
    }
    EXPECT_TRUE(drawnRows().contains("Position|13.500 s @ 1.5×"));
    EXPECT_TRUE(drawnRows().contains("Frames|421 decoded · 3 late-dropped"));
}

TEST_F(StatsOverlay, TheSparklineScalesThePeakTo90PercentOfItsHeight) {
    PlaybackSnapshot s = fullSnapshot();
    model->show(s, video1080());
    ASSERT_TRUE(waitUntil([&] { return sparkline->peakText() == "peak 8.0 Mb/s"; }));
    const QList<QPointF> points = sparkline->points();
    const double w = sparkline->width();
    const double h = sparkline->height();
    EXPECT_EQ(h, 38);
    ASSERT_EQ(points.size(), 3);
    // Three samples span the width with two gaps, so the first point is at the left edge and the
    // last at the right.
    const double step = w / 2;
    // y grows downwards. At a height of 38 the 8 Mb/s peak rises 34.2 to y 3.8; 2 Mb/s is a
    // quarter of it, 8.55 high at y 29.45; 4 Mb/s is half, 17.1 high at y 20.9.
    const QPointF expected[] = {{0, h - 0.9 * h * 0.25}, {step, h - 0.9 * h}, {w, h - 0.45 * h}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(points[i].y(), expected[i].y(), 1e-9) << i;
    }
    auto* peak = scene.find<QQuickItem>(QStringLiteral("sparklinePeak"));
    auto* measuring = scene.find<QQuickItem>(QStringLiteral("sparklineMeasuring"));
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(measuring, nullptr);
    EXPECT_TRUE(peak->isVisible());
    EXPECT_FALSE(measuring->isVisible());

    // Drawn: orange on the line at its peak, nothing above it at the left edge.
    const QImage picture = scene.window()->grabWindow();
    // Scene coordinates serve directly as pixel positions in the grab, which holds at a device
    // pixel ratio of 1.
    const QPointF top = sparkline->mapToScene(QPointF(step, h - 0.9 * h));
    const QRgb onPeak = picture.pixel(top.toPoint());
    // Loose limits: much red and little blue tell orange from the dark background and from white,
    // and leave room for smoothed edges.
    EXPECT_GT(qRed(onPeak), 150) << describe(onPeak);
    EXPECT_LT(qBlue(onPeak), 80) << describe(onPeak);
    // Close to the left edge, where the first sample lies far lower at y 29.45, so this spot must
    // stay dark.
    const QPointF above = sparkline->mapToScene(QPointF(2, 2));
    EXPECT_LT(qRed(picture.pixel(above.toPoint())), 60);

    // One sample, or only zeros: nothing to scale, so it says it is measuring.
    for (const std::vector<std::int64_t>& history :
         {std::vector<std::int64_t>{5000000}, std::vector<std::int64_t>{0, 0, 0},
          std::vector<std::int64_t>{}}) {
        // One sample leaves no gap to divide the width by, and a history of zeros no peak to
        // divide by. The other statistics stay as they were.
        s.stats.inputBitRateHistory = history;
        model->show(s, video1080());
        EXPECT_TRUE(sparkline->points().isEmpty());
        EXPECT_TRUE(waitUntil([&] { return measuring->isVisible() && !peak->isVisible(); }));
    }
}

// In the window: the overlay exists only while shown, and shows the playing file's rows.
TEST(StatsOverlayInWindow, IsMadeWhenShownAndGoneWhenHidden) {
    WindowRig rig;
    ASSERT_TRUE(rig.openAndWait({fixtureUrl("h264-aac.mp4")}));
    rig.autoHide();
    // Absent from the tree, not just hidden, until the statistics are switched on.
    EXPECT_EQ(rig.find(QStringLiteral("statsOverlay")), nullptr);
    rig.controller->setStatsVisible(true);
    ASSERT_TRUE(waitUntil([&] {
        // The row is found by its label, so its position does not matter; until it exists and
        // holds the fixture's size, the wait goes on.
        for (QQuickItem* row : rig.items(QStringLiteral("statsRow"))) {
            if (row->property("label").toString() == "Resolution") {
                return row->property("value").toString() == "320×240 yuv420p";
            }
        }
        return false;
    }));
    rig.controller->setStatsVisible(false);
    // Out of the item tree (deleted later), with no rows left on screen.
    EXPECT_TRUE(waitUntil([&] {
        // Rows are checked as well as the overlay, so none may remain in the tree under another
        // parent.
        return rig.items(QStringLiteral("statsOverlay")).isEmpty() &&
               rig.items(QStringLiteral("statsRow")).isEmpty();
    }));
}

// A small window: the overlay stays above the control bar, and where the information panel
// leaves no room beside it, it gives way until the panel closes.
TEST(StatsOverlayInWindow, KeepsClearOfTheControlBarAndTheInformationPanel) {
    WindowRig rig;
    // Otherwise the window could take the video's size and undo the small one set below.
    rig.preferences.setResizeWindowToVideo(false);
    ASSERT_TRUE(rig.openAndWait({fixtureUrl("h264-aac.mp4")}));
    rig.window()->resize(rig.window()->minimumWidth(), rig.window()->minimumHeight());
    ASSERT_TRUE(waitUntil([&] { return rig.window()->width() == rig.window()->minimumWidth(); }));
    rig.controller->setStatsVisible(true);
    QQuickItem* slot = rig.item(QStringLiteral("statsSlot"));
    QQuickItem* bar = rig.item(QStringLiteral("controlBarArea"));
    ASSERT_TRUE(slot && bar);
    // Waits for a real height, as an empty slot would clear the control bar without proving
    // anything.
    ASSERT_TRUE(waitUntil([&] { return slot->property("shown").toBool() && slot->height() > 0; }));
    const auto bottom = [](QQuickItem* item) {
        return item->mapToScene(QPointF(0, item->height())).y();
    };
    const auto top = [](QQuickItem* item) {
        return item->mapToScene(QPointF(0, 0)).y();
    };
    // One pixel of slack for rounding in the layout.
    EXPECT_LE(bottom(slot), top(bar) + 1);
    // Rows that do not fit the slot's height are cut off at its edge and cannot paint over the
    // control bar.
    EXPECT_TRUE(slot->clip());

    rig.controller->setInfoVisible(true);
    EXPECT_TRUE(waitUntil([&] { return !slot->isVisible(); }));
    // Giving way hides the slot but leaves the controller's setting on, which is how the overlay
    // can return once the panel closes.
    EXPECT_TRUE(rig.controller->isStatsVisible());
    rig.controller->setInfoVisible(false);
    EXPECT_TRUE(waitUntil([&] { return slot->isVisible() && slot->property("shown").toBool(); }));

    // Closed before the window goes, as a panel left open is deleted after the application.
    rig.controller->setStatsVisible(false);
    EXPECT_TRUE(waitUntil([&] { return rig.items(QStringLiteral("statsOverlay")).isEmpty(); }));
    // Leaving the item tree does not yet delete the overlay. A null receiver delivers the pending
    // deferred deletions of this thread's objects now, while the window and the application still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace orvanto::test
