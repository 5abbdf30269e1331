pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// A chapter of the open file: its start time and title; the whole row is a button that
// plays from the chapter's start.
AbstractButton {
    id: row
    required property string timecode
    required property string title
    required property string spokenName

    implicitHeight: Math.max(timeText.implicitHeight, titleText.implicitHeight) + 2
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: 4
        color: Qt.rgba(1, 1, 1, row.hovered ? 0.06 : 0)
        border.width: row.visualFocus ? 1.5 : 0
        border.color: Theme.orange
    }
    contentItem: Item {
        Text {
            id: timeText
            anchors.verticalCenter: parent.verticalCenter
            text: row.timecode
            font.pixelSize: Theme.textSize.callout
            color: Theme.orange
            Accessible.ignored: true
        }
        Text {
            id: titleText
            anchors.verticalCenter: parent.verticalCenter
            x: timeText.implicitWidth + 8
            width: parent.width - x
            text: row.title
            font.pixelSize: Theme.textSize.callout
            color: "white"
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Accessible.ignored: true
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: spokenName
    Accessible.description: "Plays from this chapter"
    Accessible.onPressAction: clicked()
}
