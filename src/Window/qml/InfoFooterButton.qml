pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// A bordered button of the information panel's footer: icon and label on a faint rounded
// fill.
AbstractButton {
    id: button
    required property string systemImage

    padding: 0
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.pixelSize: Theme.textSize.body

    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.systemImage
            size: 12
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: "white"
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: Qt.rgba(1, 1, 1, button.down ? 0.2 : button.hovered ? 0.16 : 0.1)
        border.width: button.visualFocus ? 1.5 : 0.5
        border.color: button.visualFocus ? Theme.orange : Qt.rgba(1, 1, 1, 0.15)
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
}
