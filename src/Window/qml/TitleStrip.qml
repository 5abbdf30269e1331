pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// The top of the chrome: the title, the line describing the playing streams, and the
// playlist position ("3 of 7") when the playlist holds more than one file.
Item {
    id: strip
    required property PlayerController controller
    required property QtObject formatter
    property bool reduceTransparency: false
    property bool increaseContrast: false
    // The top row's trailing end that something laid over the strip holds (the menu bar):
    // the badge sits before it and the texts elide before both. Where that leaves the title
    // less than `minimumTitleWidth`, the texts and the badge move to a row of their own below
    // it, `trailingInsetHeight` down.
    property real trailingInset: 0
    property real trailingInsetHeight: 0
    property real minimumTitleWidth: 160
    readonly property bool stacked: trailingInset > 0 &&
        width - 84 - 16 - trailingInset - (showsBadge ? badge.width + 16 : 0) < minimumTitleWidth
    // How much lower the texts stand than in one row.
    readonly property real stackedOffset: stacked ? trailingInsetHeight : 0
    readonly property real insetInRow: stacked ? 0 : trailingInset

    readonly property string subtitleLine: {
        const parts = [];
        const v = controller.activeVideo;
        if (v !== undefined && v !== null && v.video !== undefined && v.video !== null) {
            parts.push(v.video.resolutionClass + " · " + v.codecName.toUpperCase());
            if (v.video.dynamicRange !== "SDR")
                parts.push(v.video.dynamicRange);
        }
        const a = controller.activeAudio;
        if (a !== undefined && a !== null && a.audio !== undefined && a.audio !== null)
            parts.push(a.codecName.toUpperCase() + " " + formatter.channelSummary(a.audio.channels));
        return parts.join(" · ");
    }
    readonly property bool showsBadge: controller.playlist.length >= 2 && controller.currentIndex >= 0
    readonly property string badgeText: (controller.currentIndex + 1) + " of " + controller.playlist.length

    implicitHeight: texts.implicitHeight + 8 + 26 + stackedOffset

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.65) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0) }
        }
    }
    Column {
        id: texts
        anchors.left: parent.left
        // Clear of the window buttons, which stand in the top row's leading space.
        anchors.leftMargin: strip.stacked ? 16 : 84
        anchors.right: badge.visible ? badge.left : parent.right
        anchors.rightMargin: badge.visible ? 16 : 16 + strip.insetInRow
        anchors.top: parent.top
        anchors.topMargin: 8 + strip.stackedOffset
        spacing: 2
        Text {
            objectName: "titleText"
            width: parent.width
            text: strip.controller.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.textSize.headline
            font.weight: Font.DemiBold
            color: "white"
        }
        Text {
            objectName: "subtitleLineText"
            width: parent.width
            visible: strip.subtitleLine !== ""
            text: strip.subtitleLine
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.textSize.caption
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
    GlassPanel {
        id: badge
        objectName: "positionBadge"
        visible: strip.showsBadge
        capsule: true
        reduceTransparency: strip.reduceTransparency
        increaseContrast: strip.increaseContrast
        anchors.right: parent.right
        anchors.rightMargin: 16 + strip.insetInRow
        anchors.verticalCenter: texts.verticalCenter
        width: badgeLabel.implicitWidth + 20
        height: badgeLabel.implicitHeight + 8
        Text {
            id: badgeLabel
            objectName: "positionBadgeText"
            anchors.centerIn: parent
            text: strip.badgeText
            font.pixelSize: Theme.textSize.caption
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.8)
        }
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: [controller.title, subtitleLine, showsBadge ? badgeText : ""].filter(t => t !== "").join(", ")
}
