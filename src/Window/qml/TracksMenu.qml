pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The audio and subtitles button: a captions bubble, filled orange while a subtitle is on,
// opening the track items of the action table.
AbstractButton {
    id: button
    required property Actions actions

    implicitWidth: 32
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
    contentItem: Icon {
        name: button.actions.hasSubtitle ? "captions.bubble.fill" : "captions.bubble"
        size: 15
        font.weight: Font.DemiBold
        color: button.actions.hasSubtitle ? Theme.orange : "white"
    }

    ToolTip.visible: hovered && !menu.opened
    ToolTip.delay: 700
    ToolTip.text: "Audio and subtitles"
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Audio and subtitles"
    Accessible.onPressAction: clicked()

    Menu {
        id: menu
        objectName: "tracksMenu"
        width: 320
        y: -height - 8
        x: button.width - width
        MenuTrackItems {
            menu: menu
            actions: button.actions
        }
    }
}
