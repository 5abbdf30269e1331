pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// A menu row: a check mark column, the title and the shortcut in the platform's notation.
// The check mark follows `marked` (a binding to the model), never the click, so a menu never
// shows a state the controller does not have. `inert` rows look disabled but still show
// their tooltip on hover; choosing them does nothing.
MenuItem {
    id: row
    property bool marked: false
    property string shortcutText: ""
    property bool inert: false
    property string toolTipText: ""
    property bool header: false

    hoverEnabled: true
    indicator: null
    implicitWidth: Math.max(220, contentItem.implicitWidth + leftPadding + rightPadding)
    leftPadding: 8
    rightPadding: 12
    arrow: null

    contentItem: Item {
        implicitWidth: check.width + title.implicitWidth + keys.implicitWidth + 36
        implicitHeight: Math.max(title.implicitHeight, 20)
        opacity: row.enabled && !row.inert ? 1 : 0.4
        Text {
            id: check
            width: 18
            anchors.verticalCenter: parent.verticalCenter
            text: row.marked ? "✓" : ""
            color: row.highlighted ? "white" : "#1c1c1e"
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            id: title
            anchors.left: check.right
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            color: row.highlighted && !row.inert ? "white" : "#1c1c1e"
            font.pixelSize: 13
            font.bold: row.header
        }
        Text {
            id: keys
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.subMenu ? "›" : row.shortcutText
            color: row.highlighted && !row.inert ? Qt.rgba(1, 1, 1, 0.85) : "#6e6e73"
            font.pixelSize: 12
        }
    }
    background: Rectangle {
        implicitWidth: 220
        implicitHeight: 26
        radius: 4
        color: row.highlighted && !row.inert && row.enabled ? Theme.orange : "transparent"
    }

    ToolTip.visible: toolTipText !== "" && hovered
    ToolTip.delay: 500
    ToolTip.text: toolTipText

    // The mark is read out as the checked state. The item's own (never checked) state is
    // written over these when it completes, so they are bound again afterwards.
    Accessible.checkable: marked
    Accessible.checked: marked
    Component.onCompleted: {
        Accessible.checkable = Qt.binding(() => row.marked);
        Accessible.checked = Qt.binding(() => row.marked);
    }
}
