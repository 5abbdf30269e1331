// The action table in the window: each shortcut registered once and acting whether a menu
// is open or not, enabled and checked states following the controller, and the menu bar and
// the right-click menu choosing commands.

#include "window/ControlsTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace orvanto::test {
namespace {

bool enabled(const ControlsRig& rig, Actions::Id id) {
    return rig.actions()->command(id)->isEnabled();
}

TEST(MenuCommands, EveryShortcutIsRegisteredOnceOnTheWindow) {
    ControlsRig rig;
    std::set<QString> keys;
    int rowsWithKeys = 0;
    for (int id = 0; id < Actions::IdCount; ++id) {
        rowsWithKeys += Actions::shortcut(static_cast<Actions::Id>(id)).isEmpty() ? 0 : 1;
    }
    for (const QKeySequence& key : rig.actions()->registeredShortcuts()) {
        EXPECT_TRUE(keys.insert(key.toString()).second)
            << "registered twice: " << key.toString().toStdString();
    }
    EXPECT_EQ(static_cast<int>(keys.size()), rowsWithKeys);
    // A key registered twice would make Qt alternate between its owners: each press of
    // Volume Up acts exactly once.
    rig.controller->setVolume(0.5);
    rig.key(Qt::Key_Up, Qt::ControlModifier);
    rig.key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_NEAR(rig.controller->volume(), 0.7, 1e-9);
    // The menus show the platform's notation.
    EXPECT_EQ(rig.actions()->command(Actions::Open)->shortcutText(), "Ctrl+O");
    EXPECT_EQ(rig.actions()->command(Actions::CloseVideo)->shortcutText(), "Ctrl+Shift+W");
    EXPECT_EQ(rig.actions()->command(Actions::Quit)->shortcutText(), "Ctrl+Q");
}

TEST(MenuCommands, ShortcutsDriveTheControllerWithAndWithoutAnOpenMenu) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({generatedFile("three-minutes.mp4")}, "paused"));
    rig.controller->seek(60);
    ASSERT_TRUE(waitUntil([&] { return std::abs(rig.controller->snapshot().time - 60) < 1; }));
    rig.controller->setVolume(0.5);

    rig.seeks.clear();
    rig.key(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !rig.seeks.empty(); }));
    EXPECT_NEAR(rig.seeks.back().position, 70, 0.5);
    ASSERT_TRUE(waitUntil([&] { return std::abs(rig.controller->snapshot().time - 70) < 0.5; }));

    rig.key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_NEAR(rig.controller->volume(), 0.6, 1e-9);
    rig.key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(rig.controller->isMuted());
    EXPECT_TRUE(rig.actions()->command(Actions::Mute)->isChecked());

    rig.key(Qt::Key_BracketRight, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().rate > 1.0f; }));
    rig.key(Qt::Key_Backslash, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().rate == 1.0f; }));

    // With the right-click menu open the keys still act.
    rig.clickCentre(rig.item("stage"), Qt::RightButton);
    ASSERT_TRUE(
        waitUntil([&] { return rig.find("contextMenu")->property("opened").toBool(); }, 5000));
    rig.seeks.clear();
    rig.key(Qt::Key_Left, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !rig.seeks.empty(); }));
    EXPECT_NEAR(rig.seeks.back().position, 60, 0.5);
    rig.key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return rig.phase() == "playing"; }));
    EXPECT_EQ(rig.actions()->command(Actions::PlayPause)->title(), "Pause");
}

TEST(MenuCommands, EnabledStatesFollowWhatIsOpen) {
    ControlsRig rig;
    using Id = Actions::Id;
    // Nothing open.
    for (Id id :
         {Id::Open, Id::JumpBack, Id::NextFrame, Id::Faster, Id::NormalSpeed, Id::PreviousItem,
          Id::VolumeUp, Id::Mute, Id::FloatOnTop, Id::KeyboardShortcuts, Id::Settings, Id::Quit}) {
        EXPECT_TRUE(enabled(rig, id)) << id;
    }
    // (Open Recent follows the library's contents, not what is open.)
    for (Id id : {Id::AddSubtitleFile, Id::CloseVideo, Id::CopyFrame, Id::SaveFrame, Id::PlayPause,
                  Id::Chapters, Id::NextItem, Id::ShowInformation, Id::ShowStatistics,
                  Id::ActualSize, Id::DoubleSize, Id::FitToScreen}) {
        EXPECT_FALSE(enabled(rig, id)) << id;
    }
    // A disabled command's key does nothing.
    rig.key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(rig.controller->isInfoVisible());

    // Audio only: no frame export or window sizes, but information.
    ASSERT_TRUE(rig.open({fixtureFile("sine-440.wav")}, "paused"));
    for (Id id : {Id::CopyFrame, Id::SaveFrame, Id::ActualSize, Id::DoubleSize, Id::FitToScreen,
                  Id::Chapters}) {
        EXPECT_FALSE(enabled(rig, id)) << id;
    }
    for (Id id : {Id::ShowInformation, Id::CloseVideo, Id::PlayPause}) {
        EXPECT_TRUE(enabled(rig, id)) << id;
    }
    // Once the library has recorded the file.
    EXPECT_TRUE(waitUntil([&] { return enabled(rig, Id::OpenRecent); }));
    rig.key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(rig.controller->isInfoVisible());
    EXPECT_TRUE(rig.actions()->command(Id::ShowInformation)->isChecked());

    // Chapters and a playlist: the chapter menu and Next Item until the last entry.
    ASSERT_TRUE(rig.open({fixtureFile("chapters.mkv"), fixtureFile("h264-aac.mp4")}, "paused"));
    EXPECT_TRUE(enabled(rig, Id::Chapters));
    EXPECT_TRUE(enabled(rig, Id::NextItem));
    EXPECT_TRUE(enabled(rig, Id::CopyFrame));
    rig.key(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return rig.controller->currentIndex() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !enabled(rig, Id::NextItem); }));
}

TEST(MenuCommands, MenuBarAndRightClickMenuChooseCommands) {
    ControlsRig rig;
    ASSERT_TRUE(rig.open({fixtureFile("chapters.mkv")}, "paused"));

    rig.clickCentre(rig.item("menuTitlePlayback"));
    QQuickItem* jump = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (jump = rig.menuItem("Jump Forward")) != nullptr; }, 5000));
    EXPECT_EQ(jump->property("shortcutText").toString(), "Ctrl+Right");
    rig.seeks.clear();
    ASSERT_TRUE(rig.chooseMenuItem("Jump Forward"));
    ASSERT_TRUE(waitUntil([&] { return !rig.seeks.empty(); }));
    EXPECT_NEAR(rig.seeks.back().position, 6, 0.5); // clamped to the 6 s file's end

    // View ▸ Show Statistics, checked afterwards.
    rig.clickCentre(rig.item("menuTitleView"));
    ASSERT_TRUE(rig.chooseMenuItem("Show Statistics"));
    EXPECT_TRUE(rig.controller->isStatsVisible());
    rig.clickCentre(rig.item("menuTitleView"));
    QQuickItem* stats = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (stats = rig.menuItem("Show Statistics")) != nullptr; }, 5000));
    EXPECT_TRUE(stats->property("marked").toBool());
    rig.key(Qt::Key_Escape);

    // Right-click ▸ Play.
    rig.clickCentre(rig.item("stage"), Qt::RightButton);
    ASSERT_TRUE(rig.chooseMenuItem("Play"));
    ASSERT_TRUE(waitUntil([&] { return rig.phase() == "playing" || rig.phase() == "ended"; }));
}

} // namespace
} // namespace orvanto::test
