/*
 * Checks the arithmetic that turns a video's stored size into a window frame. The display size
 * comes first, from pixel aspect and rotation; a scale or a fit to the screen then gives the
 * content size, which is held between a minimum area and the visible area, and the frame is placed
 * around the old window's centre. The last test covers keeping the aspect ratio while the user
 * resizes. Everything works on plain rectangles, so no window is opened.
 */
#include "Orvanto/WindowSizing.h"

#include <gtest/gtest.h>

namespace orvanto {
namespace {

using namespace WindowSizing;

StreamInfo videoStream(int width, int height, double sampleAspectRatio = 1, int rotation = 0) {
    StreamInfo stream;
    stream.kind = StreamKind::video;
    VideoDetails details;
    details.width = width;
    details.height = height;
    details.sampleAspectRatio = sampleAspectRatio;
    details.rotation = rotation;
    stream.video = details;
    return stream;
}

TEST(WindowSizing, DisplaySizeAppliesPixelAspectThenRotation) {
    // The width is stretched first, 720 * 2 = 1440, and the quarter turn then swaps the sides.
    // Turning first would give 1152 x 720.
    EXPECT_EQ(displaySize(videoStream(720, 576, 2, 90)), QSizeF(576, 1440));
    EXPECT_EQ(displaySize(videoStream(720, 576, 2, 180)), QSizeF(1440, 576));
    // An aspect of 0 means unknown and counts as square pixels, while a zero width below gives no
    // size at all.
    EXPECT_EQ(displaySize(videoStream(640, 480, 0)), QSizeF(640, 480));
    EXPECT_EQ(displaySize(videoStream(0, 480)), std::nullopt);
    StreamInfo audio;
    audio.kind = StreamKind::audio;
    EXPECT_EQ(displaySize(audio), std::nullopt);
}

TEST(WindowSizing, AutomaticFitTakesThreeQuartersOfTheScreenAtMost) {
    const QRectF screen(0, 0, 1440, 900);
    // Three quarters of the screen is 1080 x 675. The width allows 1080 / 1920 = 0.5625 and the
    // height 0.625, and the smaller one wins.
    EXPECT_DOUBLE_EQ(automaticFitScale({1920, 1080}, screen), 0.5625);
    // A small picture is not enlarged, although 320 x 240 would fit more than twice.
    EXPECT_DOUBLE_EQ(automaticFitScale({320, 240}, screen), 1.0);
    // The fit alone would be 0.00675; the scale has a floor of 0.1.
    EXPECT_DOUBLE_EQ(automaticFitScale({100000, 100000}, screen), 0.1);
}

TEST(WindowSizing, ContentSizeForEachCommand) {
    const QRectF visible(0, 25, 1440, 900);
    const QRectF current(100, 100, 800, 600);
    struct Case {
        const char* name;
        QSizeF video;
        std::optional<double> scale;
        QSizeF content;
    };
    // No scale means fit to screen. The minimum area of 480 x 270 applies to each side by itself
    // and may break the picture's shape: 576 x 1440 fits at 0.625 as 360 x 900, and only the width
    // is then raised to 480.
    const Case cases[] = {
        {"actual size shrinks to the visible area", {1920, 1080}, 1.0, {1440, 810}},
        {"double size", {320, 240}, 2.0, {640, 480}},
        {"small picture gets the minimum area", {160, 120}, 1.0, {480, 270}},
        {"fit to screen fills one direction", {1280, 720}, std::nullopt, {1440, 810}},
        {"fit to screen keeps the minimum width", {576, 1440}, std::nullopt, {480, 900}},
    };
    for (const Case& c : cases) {
        // With empty margins the frame is the content, so the sizes compare directly.
        const QRectF frame = videoFrame(c.video, c.scale, visible, current, {});
        EXPECT_NEAR(frame.width(), c.content.width(), 1e-9) << c.name;
        EXPECT_NEAR(frame.height(), c.content.height(), 1e-9) << c.name;
    }
}

TEST(WindowSizing, FrameIsCentredOnTheWindowAndKeptInsideTheVisibleArea) {
    const QRectF visible(0, 25, 1440, 875);
    const QMarginsF margins(0, 28, 0, 0);
    // Centred where the window was.
    QRectF frame = videoFrame({320, 240}, 1.0, visible, QRectF(500, 300, 200, 100), margins);
    EXPECT_EQ(frame.center(), QPointF(600, 350));
    // The minimum area applies to the content, and the 28 of the top margin comes on top of it.
    EXPECT_EQ(frame.size(), QSizeF(480, 270 + 28));
    // Near the bottom-right corner: shifted inside.
    frame = videoFrame({640, 480}, 1.0, visible, QRectF(1300, 800, 100, 80), margins);
    // Centred on (1350, 840), the 640 x 508 frame would pass both edges, so it is moved and not
    // shrunk.
    EXPECT_EQ(frame.right(), visible.right());
    EXPECT_EQ(frame.bottom(), visible.bottom());
    // Filling or shrinking, the decorations fit too: the content gets what they leave.
    for (const std::optional<double> scale : {std::optional<double>(), std::optional(1.0)}) {
        frame = videoFrame({1200, 900}, scale, visible, QRectF(100, 100, 100, 100), margins);
        EXPECT_NEAR(frame.height(), visible.height(), 1e-9);
        // The title area leaves 847 of the 875 in height, so both scales end at 847 / 900 and a
        // width of about 1129.3.
        EXPECT_NEAR(frame.width(), 1200 * (875 - 28) / 900.0, 1e-9);
        EXPECT_TRUE(visible.contains(frame));
    }
    // Entirely off the visible area: left where centring put it.
    frame = videoFrame({640, 480}, 1.0, visible, QRectF(5000, 5000, 100, 100), margins);
    EXPECT_EQ(frame.center(), QPointF(5050, 5050));
}

TEST(AspectRatioKeeper, FollowsTheDimensionTheUserDragged) {
    const QSizeF aspect(16, 9);
    // The new size comes first, then the current one. The width moved by 160 and the height by 60,
    // so the width leads and the height becomes 800 * 9 / 16 = 450. In the next case only the
    // height changed, so it leads.
    EXPECT_EQ(AspectRatioKeeper::corrected({800, 300}, {640, 360}, aspect), QSize(800, 450));
    EXPECT_EQ(AspectRatioKeeper::corrected({640, 720}, {640, 360}, aspect), QSize(1280, 720));
}

} // namespace
} // namespace orvanto
