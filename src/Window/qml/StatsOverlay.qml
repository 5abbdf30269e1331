pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// The statistics overlay: the current snapshot's playback statistics as a two-column table
// and the input bit rate of the last minute as a sparkline. Its model updates the rows in
// place with every snapshot; the stage makes the overlay only while it is shown.
Item {
    id: overlay
    required property PlayerController controller
    property bool reduceTransparency: false
    property bool increaseContrast: false
    property bool blur: false
    property Item backdrop: null
    // False while the overlay is out of sight (the chrome hidden): its rows then stop
    // following the snapshots.
    property bool live: true

    width: Theme.statsPanelWidth
    height: column.implicitHeight + 28

    Accessible.role: Accessible.Grouping
    Accessible.name: "Playback statistics"

    StatsModel {
        id: statsModel
        objectName: "statsModel"
        controller: overlay.controller
        live: overlay.live
    }
    FontMetrics {
        id: tableMetrics
        font.family: "monospace"
        font.pixelSize: 11
    }

    // Two layers under the software renderer's redraws: the glass changes only with the
    // overlay's size and the appearance settings, the rows with every snapshot. Kept apart,
    // a new snapshot redraws only the text, not the translucent fill under it.
    GlassPanel {
        anchors.fill: parent
        radius: 16
        reduceTransparency: overlay.reduceTransparency
        increaseContrast: overlay.increaseContrast
        blur: overlay.blur
        backdrop: overlay.backdrop
        // A live blur changes with the picture behind it: no layer then.
        layer.enabled: !overlay.blur
    }

    Item {
        anchors.fill: parent
        layer.enabled: true

        Column {
            id: column
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10

            Item {
                width: parent.width
                height: 24
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "waveform.path.ecg"
                        size: Theme.textSize.caption
                        color: Theme.orange
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "STATISTICS"
                        font.pixelSize: Theme.textSize.caption
                        font.bold: true
                        color: Theme.orange
                        Accessible.role: Accessible.Heading
                        Accessible.name: "Statistics"
                    }
                }
                ChromeButton {
                    objectName: "statsCloseButton"
                    anchors.right: parent.right
                    width: 24
                    height: 24
                    systemImage: "xmark"
                    label: "Close statistics"
                    help: "Close (Ctrl+Alt+I)"
                    size: 11
                    onClicked: overlay.controller.isStatsVisible = false
                }
            }

            Column {
                objectName: "statsTable"
                width: parent.width
                spacing: 4
                Repeater {
                    model: statsModel
                    StatsRow {
                        objectName: "statsRow"
                        width: parent.width
                        labelWidth: tableMetrics.advanceWidth(statsModel.longestLabel)
                        metrics: tableMetrics
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 38
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.04)
                Accessible.role: Accessible.Graphic
                Accessible.name: "Input bit rate over the last minute"
                Accessible.description: "Currently " + statsModel.inputBitRate

                BitrateSparkline {
                    id: sparkline
                    objectName: "bitrateSparkline"
                    anchors.fill: parent
                    samples: statsModel.history
                    color: Theme.orange
                }
                Text {
                    objectName: "sparklinePeak"
                    visible: !sparkline.measuring
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    y: 6
                    text: sparkline.peakText
                    font.family: "monospace"
                    font.pixelSize: 9
                    color: Qt.rgba(1, 1, 1, 0.6)
                    Accessible.ignored: true
                }
                Text {
                    objectName: "sparklineMeasuring"
                    visible: sparkline.measuring
                    anchors.centerIn: parent
                    text: "Measuring…"
                    font.pixelSize: Theme.textSize.caption2
                    color: Qt.rgba(1, 1, 1, 0.5)
                    Accessible.ignored: true
                }
            }
        }
    }
}
