// The settings window and the shortcut list: single instances opened by their commands,
// pickers bound to the preferences (values outside the choices shown as no choice and used
// as stored), and the shortcut table in the menus' notation.

#include "window/ControlsTestRig.h"

#include "Orvanto/Preferences.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace orvanto::test {
namespace {

// Items of inline components are not QObject children of their visual parents: walk the
// item tree.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) {
        return root;
    }
    for (QQuickItem* item : root->childItems()) {
        if (QQuickItem* found = findItem(item, name)) {
            return found;
        }
    }
    return nullptr;
}

QQuickItem* child(QWindow* window, const QString& name) {
    return findItem(qobject_cast<QQuickWindow*>(window)->contentItem(), name);
}

TEST(SettingsWindow, OpensOnceAndItsPickersWriteThePreferences) {
    ControlsRig rig;
    rig.key(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return rig.sideWindows()->settingsWindow() != nullptr; }, 5000));
    QWindow* settings = rig.sideWindows()->settingsWindow();
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }, 5000));
    rig.window()->requestActivate();
    rig.actions()->command(Actions::Settings)->trigger();
    EXPECT_EQ(rig.sideWindows()->settingsWindow(), settings);

    QQuickItem* jump = child(settings, "pickerJump interval");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->property("currentIndex").toInt(), 1); // 10 seconds
    // Choosing 30 seconds, as the list does.
    QMetaObject::invokeMethod(jump, "activated", Q_ARG(int, 3));
    EXPECT_EQ(Pref::integer(Pref::skipInterval), 30);
    EXPECT_EQ(rig.item("skipBackButton")->property("label").toString(), "Jump back 30 seconds");

    // A value stored by other means shows no choice and keeps working.
    rig.preferences->setSkipInterval(20);
    spin(20);
    EXPECT_EQ(jump->property("currentIndex").toInt(), -1);
    EXPECT_EQ(jump->property("displayText").toString(), "");
    EXPECT_EQ(rig.item("skipBackButton")->property("label").toString(), "Jump back 20 seconds");

    QQuickItem* size = child(settings, "pickerSubtitle size");
    QMetaObject::invokeMethod(size, "activated", Q_ARG(int, 2));
    EXPECT_DOUBLE_EQ(rig.preferences->subtitleScale(), 1.3);
    QQuickItem* remaining = child(settings, "showRemainingTime");
    remaining->setProperty("checked", true);
    QMetaObject::invokeMethod(remaining, "toggled");
    EXPECT_TRUE(rig.preferences->showRemainingTime());

    QQuickItem* version = child(settings, "versionText");
    EXPECT_TRUE(version->property("text").toString().startsWith("Version "));
    EXPECT_TRUE(
        child(settings, "ffmpegVersions")->property("text").toString().startsWith("FFmpeg"));
}

TEST(SettingsWindow, ShortcutListShowsSeventeenRowsInTheMenusNotation) {
    ControlsRig rig;
    rig.key(Qt::Key_Question, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return rig.sideWindows()->shortcutsWindow() != nullptr; }, 5000));
    QWindow* list = rig.sideWindows()->shortcutsWindow();
    const QVariantList rows = rig.actions()->shortcutRows();
    ASSERT_EQ(rows.size(), 17);
    EXPECT_EQ(rows[0].toMap()["keys"].toString(), "Space or K");
    EXPECT_EQ(rows[11].toMap()["keys"].toString(), "Ctrl+O");
    EXPECT_EQ(rows[9].toMap()["keys"].toString(), QString::fromUtf8("I  ·  Ctrl+I"));
    EXPECT_EQ(rows[16].toMap()["keys"].toString(), "Ctrl+PgDown / Ctrl+PgUp");
    // The window takes its content's size and cannot be resized.
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->width() > 100; }, 5000));
    EXPECT_EQ(list->minimumSize(), list->maximumSize());
}

} // namespace
} // namespace orvanto::test
