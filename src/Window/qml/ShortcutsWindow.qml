pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Orvanto.Window

// The keyboard-shortcut list: a fixed two-column table, keys in orange. The window takes the
// size of its content and cannot be resized.
Window {
    id: window
    required property Actions actions
    property QtObject preferences: null
    property QtObject about: null

    title: "Keyboard Shortcuts"
    width: grid.implicitWidth + 48
    height: grid.implicitHeight + 48
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: palette.window

    Grid {
        id: grid
        x: 24
        y: 24
        columns: 2
        columnSpacing: 24
        rowSpacing: 8
        Repeater {
            // Two cells per row: the keys, then the action.
            model: !window.actions ? [] : window.actions.shortcutRows().reduce(
                       (cells, r) => cells.concat([{isKeys: true, row: r},
                                                   {isKeys: false, row: r}]), [])
            delegate: TextEdit {
                required property var modelData
                readonly property bool isKeys: modelData.isKeys
                text: isKeys ? modelData.row.keys : modelData.row.action
                readOnly: true
                selectByMouse: true
                font.family: isKeys ? "monospace" : Qt.application.font.family
                font.pixelSize: 13
                color: isKeys ? Theme.orange : "#1c1c1e"
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.row.keys + ", " + modelData.row.action
                Accessible.ignored: !isKeys
            }
        }
    }
}
