pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The floating control bar at the bottom of the stage: the time row with the scrubber, and
// the volume, transport and tool buttons below it, on one glass panel. Every control reads
// the controller and calls one of its operations; the bar keeps no playback state. At most
// 820 px wide, centred in the width it is given.
FocusScope {
    id: bar
    required property PlayerController controller
    required property QtObject preferences
    required property QtObject formatter
    required property Actions actions
    // The window presenter (full screen); may be null.
    property QtObject presenter: null
    property bool reduceMotion: false
    property bool reduceTransparency: false
    property bool increaseContrast: false

    // False while the bar is out of sight (the chrome hidden): the time labels and the
    // position bar then stop following the snapshots. A change to a hidden item still asks
    // the window for a frame, and each frame redraws the whole window.
    property bool live: true

    readonly property var scrubTime: controller.scrubTime
    // Seconds shown: the position being dragged to, else the playing position.
    property real displayedTime: 0
    property real bufferedTime: 0
    Binding on displayedTime {
        when: bar.live
        restoreMode: Binding.RestoreNone
        value: bar.scrubTime !== null && bar.scrubTime !== undefined ? bar.scrubTime
                                                                     : bar.controller.snapshot.time
    }
    Binding on bufferedTime {
        when: bar.live
        restoreMode: Binding.RestoreNone
        value: bar.controller.snapshot.bufferedUntil
    }
    readonly property real duration: controller.duration
    readonly property bool longMedia: duration >= 3600
    readonly property bool showRemaining: preferences.showRemainingTime
    readonly property int skipInterval: Math.max(1, preferences.skipInterval)
    readonly property var media: controller.media

    implicitWidth: 820
    implicitHeight: content.implicitHeight + 22

    // Shadow below the panel, 10 px down: three widening soft black layers (spread 4, 10 and
    // 16 px). Each pixel is drawn once: the innermost layer as a fill carrying the three
    // layers' combined opacity, the two outer ones as 6 px rings around it carrying theirs
    // (a fill of transparent colour draws only the border), so the window's software
    // renderer blends no pixel of the shadow three times over on every video picture.
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            readonly property real spread: 4 + 6 * index
            // Opacity of each layer alone, and what a pixel inside layer `index` gets from
            // it and every wider layer.
            readonly property var layerOpacity: [0.35 * 0.3, 0.35 * 0.22, 0.35 * 0.14]
            readonly property real combined: 1 - layerOpacity.slice(index).reduce(
                                                 (clear, a) => clear * (1 - a), 1)
            x: panel.x - spread
            y: panel.y + 10 - spread
            width: panel.width + 2 * spread
            height: panel.height + 2 * spread
            radius: 22 + spread
            color: index === 0 ? Qt.rgba(0, 0, 0, combined) : "transparent"
            border.width: index === 0 ? 0 : 6
            border.color: Qt.rgba(0, 0, 0, combined)
        }
    }

    GlassPanel {
        id: panel
        anchors.fill: parent
        radius: 22
        reduceTransparency: bar.reduceTransparency
        increaseContrast: bar.increaseContrast

        Column {
            id: content
            x: 18
            y: 12
            width: parent.width - 36
            spacing: 6

            // Time row.
            Item {
                width: parent.width
                height: 22
                Text {
                    id: elapsed
                    objectName: "elapsedTime"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(44, implicitWidth)
                    horizontalAlignment: Text.AlignRight
                    text: bar.formatter.timecode(bar.displayedTime, bar.longMedia)
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.92)
                    Accessible.ignored: true
                }
                Scrubber {
                    id: scrubber
                    objectName: "scrubber"
                    anchors.left: elapsed.right
                    anchors.leftMargin: 12
                    anchors.right: remaining.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    formatter: bar.formatter
                    time: bar.displayedTime
                    duration: bar.duration
                    buffered: bar.bufferedTime
                    chapters: bar.media ? bar.media.chapters : []
                    reduceMotion: bar.reduceMotion
                    onScrub: to => bar.controller.scrub(to)
                    onCommit: at => bar.controller.endScrub(at)
                    onStep: by => bar.controller.skip(by)
                }
                AbstractButton {
                    id: remaining
                    objectName: "remainingTimeButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property real remainingSeconds: Math.max(bar.duration
                                                                      - bar.displayedTime, 0)
                    width: Math.max(52, implicitWidth)
                    implicitWidth: remainingText.implicitWidth
                    implicitHeight: 22
                    hoverEnabled: true
                    focusPolicy: Qt.TabFocus
                    background: null
                    contentItem: Text {
                        id: remainingText
                        objectName: "remainingTime"
                        text: bar.showRemaining
                              ? "\u2212" + bar.formatter.timecode(remaining.remainingSeconds,
                                                                  bar.longMedia)
                              : bar.formatter.timecode(bar.duration, false)
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        font.underline: remaining.visualFocus
                        color: Qt.rgba(1, 1, 1, 0.92)
                    }
                    onClicked: bar.preferences.showRemainingTime = !bar.showRemaining
                    ToolTip.visible: hovered
                    ToolTip.delay: 700
                    ToolTip.text: bar.showRemaining ? "Show duration" : "Show remaining time"
                    Accessible.role: Accessible.Button
                    Accessible.name: bar.showRemaining ? "Remaining time" : "Duration"
                    Accessible.description: bar.formatter.spokenDuration(
                                                bar.showRemaining ? remainingSeconds : bar.duration)
                                            + ". Switches between remaining time and duration"
                    Accessible.onPressAction: clicked()
                }
            }

            // Button row. In a narrow bar the volume slider gives way, and the transport
            // moves off-centre rather than under the tools.
            Item {
                id: buttonRow
                readonly property bool compact: width < 600
                width: parent.width
                height: 46

                VolumeControl {
                    id: volume
                    width: buttonRow.compact ? 32 : 150
                    compact: buttonRow.compact
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    controller: bar.controller
                }

                Row {
                    id: transport
                    anchors.verticalCenter: parent.verticalCenter
                    x: Math.max(volume.width + 8, Math.min((parent.width - width) / 2,
                                                           tools.x - 8 - width))
                    spacing: 10
                    ChromeButton {
                        objectName: "previousButton"
                        anchors.verticalCenter: parent.verticalCenter
                        systemImage: "backward.end.fill"
                        label: bar.controller.currentIndex <= 0 ? "Go to beginning"
                                                                : "Previous item"
                        size: 13
                        onClicked: bar.controller.previous()
                    }
                    TransportButton {
                        objectName: "skipBackButton"
                        anchors.verticalCenter: parent.verticalCenter
                        interval: bar.skipInterval
                        forward: false
                        onClicked: bar.controller.skip(-bar.skipInterval)
                    }
                    ControlsPlayPauseButton {
                        objectName: "playPauseButton"
                        anchors.verticalCenter: parent.verticalCenter
                        playing: bar.controller.snapshot.phase === "playing"
                        onClicked: bar.controller.togglePlayPause()
                    }
                    TransportButton {
                        objectName: "skipForwardButton"
                        anchors.verticalCenter: parent.verticalCenter
                        interval: bar.skipInterval
                        forward: true
                        onClicked: bar.controller.skip(bar.skipInterval)
                    }
                    ChromeButton {
                        objectName: "nextButton"
                        anchors.verticalCenter: parent.verticalCenter
                        systemImage: "forward.end.fill"
                        label: "Next item"
                        size: 13
                        enabled: bar.controller.hasNext
                        opacity: enabled ? 1 : 0.35
                        onClicked: bar.controller.playNext()
                    }
                }

                // Tools at the trailing end, in reading order so that Tab visits them left to
                // right.
                Item {
                    id: tools
                    width: Math.max(150, toolRow.implicitWidth)
                    height: toolRow.implicitHeight
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        id: toolRow
                        anchors.right: parent.right
                        spacing: 2
                        SpeedMenu {
                            objectName: "speedButton"
                            controller: bar.controller
                            formatter: bar.formatter
                        }
                        TracksMenu {
                            objectName: "tracksButton"
                            actions: bar.actions
                        }
                        ChromeButton {
                            objectName: "infoButton"
                            systemImage: "info.circle"
                            label: "Info"
                            help: "Show video information ("
                                  + bar.actions.command(Actions.ShowInformation).shortcut + ")"
                            isActive: bar.controller.isInfoVisible
                            size: 15
                            onClicked: bar.controller.isInfoVisible = !bar.controller.isInfoVisible
                        }
                        ChromeButton {
                            objectName: "statisticsButton"
                            systemImage: "waveform.path.ecg.rectangle"
                            label: "Statistics"
                            help: "Show playback statistics ("
                                  + bar.actions.command(Actions.ShowStatistics).shortcut + ")"
                            isActive: bar.controller.isStatsVisible
                            size: 15
                            onClicked: bar.controller.isStatsVisible = !bar.controller.isStatsVisible
                        }
                        ChromeButton {
                            objectName: "fullScreenButton"
                            systemImage: "arrow.up.left.and.arrow.down.right"
                            label: "Full screen"
                            help: "Toggle full screen (F)"
                            size: 15
                            onClicked: {
                                if (bar.presenter)
                                    bar.presenter.toggleFullScreen();
                            }
                        }
                    }
                }
            }
        }
    }
}
