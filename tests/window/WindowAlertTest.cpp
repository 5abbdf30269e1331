// The controller's alerts as in-window dialogs: a missing recent file offers "Remove from
// Recents" and "OK", any other alert only "OK"; either button clears the alert.

#include "WindowRig.h"

#include <QFile>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

// Sends the click to the window, not to the item, so the item's centre is first mapped from its
// own coordinates to the scene: an 80 by 30 button at scene (100, 200) is clicked at (140, 215).
// The item must be non-null and already laid out.
void click(QQuickWindow* window, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// The OK button stands for the whole dialog because both kinds of alert have it. Asking for a
// width as well as visibility means the button has been laid out, so a click at its centre can
// land on it.
bool dialogShown(WindowRig& rig) {
    QQuickItem* ok = rig.item(QStringLiteral("alertOkButton"));
    return ok != nullptr && ok->isVisible() && ok->width() > 0;
}

TEST(WindowAlert, MissingRecentOffersRemoveFromRecentsWhichRemovesIt) {
    WindowRig rig;
    // A recent file that is then deleted.
    const QString path = rig.home.filePath(QStringLiteral("gone.mp4"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("h264-aac.mp4")), path));
    // The file has to exist for this open, which is what puts it into the recents; it is deleted
    // only afterwards.
    ASSERT_TRUE(rig.openAndWait({QUrl::fromLocalFile(path)}));
    rig.controller->closeMedia();
    // Closing finishes asynchronously. The file is removed only once the media is gone, its single
    // recents entry is there and no job is still running.
    ASSERT_TRUE(waitUntil([&] {
        return !rig.controller->hasMedia() && rig.controller->recents().size() == 1 &&
               rig.controller->runningJobs() == 0;
    }));
    ASSERT_TRUE(QFile::remove(path));

    rig.controller->openRecent(rig.controller->recents().front());
    // The alert and its dialog are waited for together, since the checks below read both the
    // controller's state and the laid-out buttons.
    ASSERT_TRUE(waitUntil([&] { return rig.controller->alert().has_value() && dialogShown(rig); }));
    ASSERT_TRUE(rig.controller->alert()->missingRecentPath.has_value());
    QQuickItem* remove = rig.item(QStringLiteral("removeFromRecentsButton"));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isVisible());
    auto* title = rig.find(QStringLiteral("alertTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), rig.controller->alert()->title);

    click(rig.window(), remove);
    // Clearing the alert alone is not enough here: OK would do that too. The emptied recents list
    // is what tells this button apart.
    EXPECT_TRUE(waitUntil(
        [&] { return !rig.controller->alert().has_value() && rig.controller->recents().empty(); }));
    EXPECT_TRUE(waitUntil([&] { return !dialogShown(rig); }));
}

TEST(WindowAlert, OtherAlertsOfferOnlyOk) {
    WindowRig rig;
    rig.controller->open({fixtureUrl(QStringLiteral("not-media.txt"))});
    ASSERT_TRUE(waitUntil([&] { return rig.controller->alert().has_value() && dialogShown(rig); }));
    // The button exists in this dialog too and is merely hidden, so the test looks at its
    // visibility and not for a missing item.
    QQuickItem* remove = rig.item(QStringLiteral("removeFromRecentsButton"));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isVisible());
    auto* message = rig.find(QStringLiteral("alertMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), rig.controller->alert()->messageText());

    click(rig.window(), rig.item(QStringLiteral("alertOkButton")));
    EXPECT_TRUE(waitUntil([&] { return !rig.controller->alert().has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return !dialogShown(rig); }));
    // The window is usable again: the empty state is back.
    EXPECT_FALSE(rig.controller->hasMedia());
}

} // namespace
} // namespace orvanto::test
