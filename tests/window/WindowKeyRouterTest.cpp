// The key router with the window's focus keeper: single keys drive the player from the stage,
// and are left to a popup's control that holds the focus.

#include "WindowRig.h"

#include "FocusKeeper.h"

#include "Orvanto/KeyRouter.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

QString phaseOf(WindowRig& rig) {
    return SnapshotValue(rig.controller->snapshot()).phase();
}

TEST(WindowKeyRouter, SpaceTogglesFromTheStageButIsLeftToAPopup) {
    WindowRig rig({.libraryJson = {}, .installKeyRouter = true});
    rig.controller->keyRouter()->setFocusKeeper(
        [](QObject* focus) { return focusKeepsKeys(focus); });
    // Long enough to be still playing when the key comes on a loaded machine.
    ASSERT_TRUE(rig.openAndWait({QUrl::fromLocalFile(longClipPath())}));
    rig.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window()));
    ASSERT_TRUE(rig.waitPhase(QStringLiteral("playing")));

    QTest::keyClick(rig.window(), Qt::Key_Space);
    ASSERT_TRUE(rig.waitPhase(QStringLiteral("paused"))) << "the stage takes Space";

    // A popup with a focused button, as the control bar's menus will have.
    QQmlComponent component(rig.engine.get());
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls.Basic
        Popup {
            id: popup
            property int presses: 0
            Button { objectName: "popupButton"; text: "Item"; onClicked: popup.presses++ }
        }
    )",
                      QUrl());
    QObject* popup = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(rig.window()->contentItem())}});
    ASSERT_NE(popup, nullptr) << component.errorString().toStdString();
    QMetaObject::invokeMethod(popup, "open");
    QQuickItem* button = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        button = rig.item(QStringLiteral("popupButton"));
        return button && button->isVisible();
    }));
    button->forceActiveFocus(Qt::TabFocusReason);

    QTest::keyClick(rig.window(), Qt::Key_Space);
    spin(300);
    EXPECT_EQ(phaseOf(rig), QStringLiteral("paused")) << "the router left Space to the popup";
    EXPECT_EQ(popup->property("presses").toInt(), 1) << "Space pressed the focused button";
    delete popup;
}

} // namespace
} // namespace orvanto::test
