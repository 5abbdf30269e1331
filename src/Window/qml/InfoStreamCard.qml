pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// One stream of the open file: a heading with its kind and index, a "Playing" badge while
// it is the stream in use, and its facts as rows. The card stands out (brighter fill,
// orange edge) while it is playing.
Rectangle {
    id: card
    required property string symbol
    required property string heading
    required property bool isActive
    // {label, value, lineLimit} maps.
    required property var lines

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Qt.rgba(1, 1, 1, isActive ? 0.08 : 0.04)
    border.width: 1
    border.color: isActive ? Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.55)
                           : Qt.rgba(1, 1, 1, 0.06)

    Column {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8

        Item {
            objectName: "streamHeading"
            width: parent.width
            height: Math.max(icon.implicitHeight, headingText.implicitHeight, badge.height)
            Accessible.role: Accessible.Heading
            Accessible.name: card.heading + (card.isActive ? ", Playing" : "")
            Icon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                name: card.symbol !== "" ? card.symbol : "doc"
                size: Theme.textSize.callout
                color: Theme.orange
            }
            Text {
                id: headingText
                anchors.verticalCenter: parent.verticalCenter
                x: icon.implicitWidth + 8
                width: parent.width - x - (badge.visible ? badge.width + 8 : 0)
                text: card.heading
                font.pixelSize: Theme.textSize.callout
                font.weight: Font.DemiBold
                color: "white"
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Rectangle {
                id: badge
                objectName: "playingBadge"
                visible: card.isActive
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 14
                height: badgeText.implicitHeight + 4
                radius: height / 2
                color: Theme.orange
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: "Playing"
                    font.pixelSize: Theme.textSize.caption2
                    font.bold: true
                    color: "black"
                    Accessible.ignored: true
                }
            }
        }

        Column {
            width: parent.width
            spacing: 7
            Repeater {
                model: card.lines
                InfoRow {
                    required property var modelData
                    width: parent.width
                    label: modelData.label
                    value: modelData.value
                    lineLimit: modelData.lineLimit
                }
            }
        }
    }
}
