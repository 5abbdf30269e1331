pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The playback-speed button: the current rate as text (orange when not 1×), opening the list
// of rates with the current one checked.
AbstractButton {
    id: button
    required property PlayerController controller
    required property QtObject formatter

    readonly property real rate: controller.snapshot.rate
    readonly property string rateText: formatter.rate(rate)

    implicitWidth: Math.max(34, label.implicitWidth + 8)
    implicitHeight: 32
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    onClicked: menu.opened ? menu.close() : menu.open()

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, button.hovered ? 0.14 : 0)
        border.width: button.visualFocus ? 1.5 : 0
        border.color: Theme.orange
    }
    contentItem: Text {
        id: label
        text: button.rateText
        font.pixelSize: 12
        font.bold: true
        color: button.rate === 1 ? "white" : Theme.orange
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    ToolTip.visible: hovered && !menu.opened
    ToolTip.delay: 700
    ToolTip.text: "Playback speed"
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Playback speed"
    Accessible.description: rateText
    Accessible.onPressAction: clicked()

    Menu {
        id: menu
        objectName: "speedMenu"
        y: -height - 8
        x: (button.width - width) / 2
        MenuCheckItem {
            text: "Playback Speed"
            header: true
            enabled: false
        }
        Instantiator {
            model: button.controller.rates
            delegate: MenuCheckItem {
                required property real modelData
                text: modelData === 1 ? "Normal (1×)" : button.formatter.rate(modelData)
                marked: button.rate === modelData
                onTriggered: button.controller.setRate(modelData)
            }
            onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
