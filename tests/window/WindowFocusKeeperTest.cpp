// Which focused objects keep their keys from the key router: text fields, anything inside a
// popup, menu or dialog, and a control reached by Tab; the stage itself does not.

#include "WindowRig.h"

#include "FocusKeeper.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

TEST(WindowFocusKeeper, KeepsKeysForEditorsPopupsAndTabbedControlsOnly) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls.Basic
        Window {
            width: 400; height: 300; visible: true
            Item { objectName: "stage"; focus: true; width: 100; height: 100 }
            TextField { objectName: "field"; y: 100 }
            Button { objectName: "button"; y: 150; text: "B"; focusPolicy: Qt.StrongFocus }
            Popup {
                objectName: "popup"
                Button { objectName: "popupButton"; text: "P" }
            }
        }
    )",
                      QUrl());
    // create hands ownership to the caller. Declared after the engine, the root is destroyed
    // before it, as QML objects need their engine while they live.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Looks items up by objectName and returns null for an unknown one. The calls below use the
    // result unchecked, so the names must match the QML above.
    auto item = [&](const char* name) {
        return root->findChild<QQuickItem*>(name);
    };

    item("stage")->forceActiveFocus();
    EXPECT_FALSE(focusKeepsKeys(window->activeFocusItem())) << "the stage takes its keys";

    item("field")->forceActiveFocus();
    EXPECT_TRUE(focusKeepsKeys(window->activeFocusItem()));

    // The same button is focused twice and only the focus reason differs: Tab keeps the keys, the
    // mouse does not.
    item("button")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(focusKeepsKeys(window->activeFocusItem()));
    // Focus goes back to the stage first, so that the next call is a real change of focus that
    // carries the mouse reason.
    item("stage")->forceActiveFocus();
    item("button")->forceActiveFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(focusKeepsKeys(window->activeFocusItem()))
        << "a control clicked with the mouse leaves the keys to the router";

    QObject* popup = root->findChild<QObject*>("popup");
    // Called by name through the meta-object, as the popup is held only as a plain QObject.
    QMetaObject::invokeMethod(popup, "open");
    ASSERT_TRUE(waitUntil([&] { return item("popupButton")->isVisible(); }));
    // The mouse reason is deliberate: it left the plain button's keys to the router just above, so
    // keeping them here can only come from being inside the popup.
    item("popupButton")->forceActiveFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(focusKeepsKeys(window->activeFocusItem()));

    // With nothing focused there is no one to keep the keys for, and null must be accepted as
    // input.
    EXPECT_FALSE(focusKeepsKeys(nullptr));
}

} // namespace
} // namespace orvanto::test
