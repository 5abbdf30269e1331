pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The window's actions, one row each: text and shortcut. Shortcuts work whether or not a
// menu shows them.
Item {
    id: table
    signal quitRequested()

    readonly property list<Action> actions: [
        Action {
            objectName: "quitAction"
            text: "Quit Orvanto"
            shortcut: StandardKey.Quit
            onTriggered: table.quitRequested()
        }
    ]
}
