pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Orvanto.Window

// What the window shows with no file open: the breathing logo, the wordmark and tagline,
// the open button (Return), the recent files and the formats the player reads. Follows the
// desktop's light or dark appearance.
Item {
    id: empty
    required property PlayerController controller
    required property QtObject formatter
    required property QtObject desktop
    required property QtObject fileManager
    required property Window window

    readonly property bool dark: desktop.darkAppearance
    readonly property bool reduceMotion: desktop.reduceMotion
    readonly property color primaryColor: dark ? "white" : Qt.rgba(0, 0, 0, 0.85)
    readonly property color secondaryColor: dark ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(0, 0, 0, 0.5)
    readonly property color tertiaryColor: dark ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(0, 0, 0, 0.28)

    focus: true
    Keys.onReturnPressed: controller.presentOpenPanel()
    Keys.onEnterPressed: controller.presentOpenPanel()

    Rectangle {
        anchors.fill: parent
        color: empty.dark ? Theme.graphite : Qt.rgba(0.975, 0.975, 0.975, 1)
    }
    RadialGlow {
        anchors.fill: parent
        centerY: height * 0.3
        outerRadius: 600
        innerColor: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, empty.dark ? 0.16 : 0.1)
        outerColor: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0)
    }
    WindowDragArea {
        anchors.fill: parent
        window: empty.window
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 70)
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Column {
            id: column
            width: scroller.width - 80
            x: 40
            y: Math.max(40, (scroller.contentHeight - implicitHeight) / 2)
            spacing: 26

            Item {
                id: hero
                width: parent.width
                height: 220
                Accessible.ignored: true
                // The breathing glow swings between its two ends.
                property bool glow: false
                Timer {
                    interval: 3200
                    repeat: true
                    triggeredOnStart: true
                    running: !empty.reduceMotion && empty.visible
                    onTriggered: hero.glow = !hero.glow
                    onRunningChanged: if (!running) hero.glow = false
                }
                RadialGlow {
                    objectName: "heroGlow"
                    width: 320
                    height: 320
                    anchors.centerIn: parent
                    innerRadius: 10
                    outerRadius: 150
                    innerColor: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, empty.dark ? 0.35 : 0.22)
                    outerColor: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0)
                    scale: hero.glow ? 1.06 : 0.94
                    OrvantoAnimation on scale {
                        reduceMotion: empty.reduceMotion
                        duration: 3200
                        easingType: Easing.InOutSine
                    }
                }
                BrandLogo {
                    anchors.centerIn: parent
                    width: 168
                    height: 168
                }
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Wordmark {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 44
                    primaryColor: empty.primaryColor
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Plays everything. Beautifully."
                    font.pixelSize: Theme.textSize.title3
                    font.weight: Font.Medium
                    color: empty.secondaryColor
                }
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                ProminentButton {
                    objectName: "openButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    systemImage: "play.rectangle.fill"
                    text: "Open Video…"
                    increaseContrast: empty.desktop.increaseContrast
                    onClicked: empty.controller.presentOpenPanel()
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "or drop files anywhere in this window · Ctrl+O"
                    font.pixelSize: Theme.textSize.callout
                    color: empty.secondaryColor
                }
            }

            RecentsList {
                objectName: "recentsList"
                visible: empty.controller.recents.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, parent.width)
                controller: empty.controller
                formatter: empty.formatter
                fileManager: empty.fileManager
                dark: empty.dark
                primaryColor: empty.primaryColor
                secondaryColor: empty.secondaryColor
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "MP4 · MKV · WebM · MOV · AVI · WMV · FLV · TS · MPEG · OGG · and hundreds more"
                font.pixelSize: Theme.textSize.caption
                color: empty.tertiaryColor
            }
        }
    }
}
