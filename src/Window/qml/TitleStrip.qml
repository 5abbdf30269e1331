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

    implicitHeight: texts.implicitHeight + 8 + 26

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
        anchors.leftMargin: 84
        anchors.right: badge.visible ? badge.left : parent.right
        anchors.rightMargin: 16
        anchors.top: parent.top
        anchors.topMargin: 8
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
        anchors.rightMargin: 16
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
