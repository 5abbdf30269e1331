pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// One recent file: its kind, name, when it was last opened and how far it was watched.
// Clicking opens it; the context menu also reveals it in the file manager or removes it.
AbstractButton {
    id: row
    required property PlayerController controller
    required property QtObject formatter
    required property QtObject fileManager
    required property var item
    required property color primaryColor
    required property color secondaryColor

    // The saved position (seconds) and duration; null when unknown.
    property var resumePosition: null
    property var resumeDuration: null
    readonly property bool hasResume: resumePosition !== null && resumePosition !== undefined
    readonly property bool showsProgress: hasResume && resumeDuration !== null
                                          && resumeDuration !== undefined && resumeDuration > 0
    readonly property real fraction: showsProgress ? Math.min(resumePosition / resumeDuration, 1) : 0
    readonly property string subtitleLine: {
        const parts = [];
        if (hasResume)
            parts.push("Resume at " + formatter.timecode(resumePosition, false));
        parts.push(formatter.relativeDate(item.lastOpened));
        return parts.join(" · ");
    }

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 0
    implicitHeight: content.implicitHeight + 12

    onClicked: controller.openRecent(item)

    Component.onCompleted: controller.fetchResumePosition(item.path)
    Connections {
        target: row.controller
        function onResumePositionFetched(path: string, position: var, duration: var) {
            if (path !== row.item.path)
                return;
            row.resumePosition = position === undefined ? null : position;
            row.resumeDuration = duration === undefined ? null : duration;
        }
    }

    background: Rectangle {
        radius: 10
        color: Qt.rgba(row.primaryColor.r, row.primaryColor.g, row.primaryColor.b,
                       row.hovered || row.visualFocus ? 0.07 : 0)
        border.width: row.visualFocus ? 1.5 : 0
        border.color: Theme.orange
    }
    contentItem: Item {
        Row {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Rectangle {
                width: 30
                height: 30
                radius: 8
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.12)
                Icon {
                    objectName: "recentIcon"
                    anchors.centerIn: parent
                    name: row.item.isAudio ? "music.note" : "film"
                    size: 16
                    font.weight: Font.DemiBold
                    color: Theme.orange
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - 30 - 12 - (progress.visible ? 60 + 12 : 0)
                spacing: 3
                Text {
                    objectName: "recentName"
                    width: parent.width
                    text: row.item.displayName
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pixelSize: Theme.textSize.callout
                    font.weight: Font.Medium
                    color: row.primaryColor
                }
                Text {
                    objectName: "recentSubtitle"
                    width: parent.width
                    text: row.subtitleLine
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pixelSize: Theme.textSize.caption
                    color: row.secondaryColor
                }
            }
            Item {
                id: progress
                objectName: "recentProgress"
                visible: row.showsProgress
                anchors.verticalCenter: parent.verticalCenter
                width: 60
                height: 4
                Rectangle {
                    anchors.fill: parent
                    radius: 2
                    color: Qt.rgba(row.primaryColor.r, row.primaryColor.g, row.primaryColor.b, 0.15)
                }
                Rectangle {
                    width: parent.width * row.fraction
                    height: parent.height
                    radius: 2
                    color: Theme.orange
                }
                readonly property string watchedText: "Watched " + Math.trunc(row.fraction * 100) + " percent"
                Accessible.role: Accessible.ProgressBar
                Accessible.name: watchedText
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => menu.popup()
    }
    // The context menu from the keyboard: the Menu key or Shift+F10, below the row.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            menu.popup(row, 0, row.height);
            event.accepted = true;
        }
    }
    Menu {
        id: menu
        MenuItem {
            text: "Open"
            onTriggered: row.controller.openRecent(row.item)
        }
        MenuItem {
            text: "Show in File Manager"
            onTriggered: row.fileManager.revealFile(row.item.path)
        }
        MenuSeparator {}
        MenuItem {
            text: "Remove from Recents"
            onTriggered: row.controller.removeRecent(row.item.path)
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: item.displayName + ", " + subtitleLine
    Accessible.description: "Plays this file"
    Accessible.onPressAction: clicked()
}
