pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The orange primary button: a capsule filled with the accent gradient, a faint white edge
// and an orange glow below; black label with Increase Contrast, white otherwise.
Button {
    id: button
    property string systemImage: ""
    property bool increaseContrast: false

    font.pixelSize: 15
    font.bold: true
    leftPadding: 22
    rightPadding: 22
    topPadding: 11
    bottomPadding: 11
    opacity: enabled ? 1 : 0.5
    scale: down ? 0.97 : 1
    focusPolicy: Qt.TabFocus

    contentItem: Row {
        spacing: 7
        readonly property color labelColor: button.increaseContrast ? "black" : "white"
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.systemImage !== ""
            name: button.systemImage !== "" ? button.systemImage : "square"
            size: 15
            color: parent.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: parent.labelColor
        }
    }
    background: Item {
        implicitHeight: 38
        SoftGlow {
            anchors.fill: parent
            anchors.topMargin: 6
            anchors.bottomMargin: -6
            glowRadius: 7
            spread: 0.1
            cornerRadius: height / 2 + glowRadius
            color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, button.down ? 0.2 : 0.45)
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.orangeBright }
                GradientStop { position: 0.5; color: Theme.orange }
                GradientStop { position: 1.0; color: Theme.orangeDeep }
            }
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.25)
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            visible: button.visualFocus
            border.width: 2
            border.color: Theme.orangeBright
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
}
