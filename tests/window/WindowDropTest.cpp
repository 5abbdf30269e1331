// Files dropped on the window: only local files open, in their dropped order; a drop with
// no file in it is refused and changes nothing. The highlight shows only while files hover.

#include "WindowRig.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

struct DropResult {
    bool highlightedWhileHovering = false;
    bool accepted = false;
};

// Plays a whole drag as enter, move and drop with the same data and position. sendEvent delivers
// synchronously and does not take ownership, so the events and the mime data can live on the stack
// and their outcome can be read at once.
DropResult dropOn(QQuickWindow* window, QQuickItem* highlight, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(300, 200);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    DropResult result;
    // Has to be read between the move and the drop, because the drop itself takes the highlight
    // away.
    result.highlightedWhileHovering = highlight->isVisible();
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    result.accepted = drop.isAccepted();
    return result;
}

TEST(WindowDrop, MixedDropOpensOnlyTheFilesInOrder) {
    WindowRig rig;
    QQuickItem* highlight = rig.item(QStringLiteral("dropHighlight"));
    ASSERT_NE(highlight, nullptr);
    const QUrl first = fixtureUrl(QStringLiteral("h264-aac.mp4"));
    const QUrl second = fixtureUrl(QStringLiteral("vorbis.ogg"));
    // A web address comes before each file, so neither stopping at the first unsuitable URL nor
    // taking only the first file would pass: four URLs go in and exactly first and second come
    // out.
    const DropResult result = dropOn(rig.window(), highlight,
                                     {QUrl(QStringLiteral("https://example.org/movie.mp4")), first,
                                      QUrl(QStringLiteral("ftp://example.org/a.mkv")), second});
    EXPECT_TRUE(result.highlightedWhileHovering);
    EXPECT_TRUE(result.accepted);
    EXPECT_FALSE(highlight->isVisible()) << "the highlight goes with the drop";
    // Read without waiting, so the playlist must already be filled when the drop event returns.
    EXPECT_EQ(rig.controller->playlist(), (QList<QUrl>{first, second}));
}

TEST(WindowDrop, DropWithoutFilesIsRefusedSilently) {
    WindowRig rig;
    QQuickItem* highlight = rig.item(QStringLiteral("dropHighlight"));
    ASSERT_NE(highlight, nullptr);
    const DropResult result =
        dropOn(rig.window(), highlight, {QUrl(QStringLiteral("https://example.org/movie.mp4"))});
    EXPECT_FALSE(result.highlightedWhileHovering);
    EXPECT_FALSE(result.accepted);
    // Nothing is expected to happen, so there is no condition to wait for. Running the event loop
    // for 100 ms gives a late open or alert the chance to show up in the checks below.
    spin(100);
    EXPECT_TRUE(rig.controller->playlist().isEmpty());
    EXPECT_FALSE(rig.controller->alert().has_value());
    EXPECT_EQ(rig.controller->openingName(), std::nullopt);
}

} // namespace
} // namespace orvanto::test
