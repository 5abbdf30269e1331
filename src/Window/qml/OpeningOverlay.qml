pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Shown while a file opens: a spinner, its name, and Cancel (also Escape).
GlassPanel {
    id: overlay
    required property PlayerController controller
    required property string name

    radius: 20
    implicitWidth: column.implicitWidth + 56
    implicitHeight: column.implicitHeight + 56

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 14
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: overlay.visible
            implicitWidth: 40
            implicitHeight: 40
            palette.dark: Theme.orange
            Accessible.ignored: true
        }
        Text {
            objectName: "openingText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Opening \u201c" + overlay.name + "\u201d\u2026"
            font.pixelSize: Theme.textSize.headline
            font.weight: Font.DemiBold
            color: "white"
        }
        Button {
            id: cancel
            objectName: "cancelOpeningButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cancel"
            focusPolicy: Qt.TabFocus
            padding: 5
            leftPadding: 14
            rightPadding: 14
            font.pixelSize: Theme.textSize.body
            contentItem: Text {
                text: cancel.text
                font: cancel.font
                color: "white"
            }
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(1, 1, 1, cancel.hovered ? 0.22 : 0.14)
                border.width: cancel.visualFocus ? 2 : 0
                border.color: Theme.orange
            }
            onClicked: overlay.controller.cancelOpening()
            Accessible.name: "Cancel"
            Accessible.onPressAction: clicked()
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: overlay.visible
        onActivated: overlay.controller.cancelOpening()
    }
    Accessible.role: Accessible.Grouping
    Accessible.name: "Opening " + name
}
