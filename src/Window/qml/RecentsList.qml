pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The six most recent files under a "Recent" header with a Clear button.
Column {
    id: list
    required property PlayerController controller
    required property QtObject formatter
    required property QtObject fileManager
    required property bool dark
    required property color primaryColor
    required property color secondaryColor

    spacing: 8

    Item {
        width: parent.width
        height: Math.max(header.implicitHeight, clear.implicitHeight)
        Text {
            id: header
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: "Recent"
            font.pixelSize: Theme.textSize.headline
            font.weight: Font.DemiBold
            color: list.primaryColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Button {
            id: clear
            objectName: "clearRecentsButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Clear"
            flat: true
            focusPolicy: Qt.TabFocus
            padding: 2
            leftPadding: 6
            rightPadding: 6
            font.pixelSize: Theme.textSize.body
            font.weight: Font.Medium
            contentItem: Text {
                text: clear.text
                font: clear.font
                color: list.dark ? Theme.orange : Qt.rgba(0.7, 0.23, 0.05, 1)
            }
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.width: clear.visualFocus ? 1.5 : 0
                border.color: Theme.orange
            }
            ToolTip.visible: hovered
            ToolTip.delay: 700
            ToolTip.text: "Clear the list of recent files"
            onClicked: list.controller.clearRecents()
            Accessible.name: "Clear"
            Accessible.description: "Clear the list of recent files"
            Accessible.onPressAction: clicked()
        }
    }

    Rectangle {
        width: parent.width
        height: rows.implicitHeight + 12
        radius: 14
        color: list.dark ? Qt.rgba(0.196, 0.196, 0.2, 0.55) : Qt.rgba(0.925, 0.925, 0.925, 0.55)
        border.width: 1
        border.color: Qt.rgba(list.primaryColor.r, list.primaryColor.g, list.primaryColor.b, 0.08)

        Column {
            id: rows
            anchors.fill: parent
            anchors.margins: 6
            spacing: 2
            Repeater {
                model: list.controller.recents.slice(0, 6)
                delegate: RecentRow {
                    required property var modelData
                    width: rows.width
                    controller: list.controller
                    formatter: list.formatter
                    fileManager: list.fileManager
                    item: modelData
                    primaryColor: list.primaryColor
                    secondaryColor: list.secondaryColor
                }
            }
        }
    }
}
