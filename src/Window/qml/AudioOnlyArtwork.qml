pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// Shown instead of a picture for a file with sound only: the logo, slowly pulsing while
// playing, the title and the artist tag.
Item {
    id: artwork
    required property PlayerController controller
    property bool reduceMotion: false
    readonly property bool playing: controller.snapshot.phase === "playing"

    readonly property string artist: {
        const media = controller.media;
        if (media === undefined || media === null)
            return "";
        const tags = media.metadata;
        for (let i = 0; i < tags.length; ++i) {
            if (String(tags[i].key).toLowerCase() === "artist")
                return tags[i].value;
        }
        return "";
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.graphite
    }
    RadialGlow {
        anchors.fill: parent
        innerRadius: 20
        outerRadius: 520
        innerColor: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.25)
        outerColor: Theme.graphite
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 18
        Accessible.ignored: true

        BrandLogo {
            id: logo
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150
            height: 150
            // The pulse alternates between the two ends while playing.
            property bool swell: false
            scale: swell ? 1.04 : 1.0
            OrvantoAnimation on scale {
                reduceMotion: artwork.reduceMotion
                duration: 900
                easingType: Easing.InOutQuad
            }
            Timer {
                interval: 900
                repeat: true
                triggeredOnStart: true
                running: artwork.playing && !artwork.reduceMotion
                onTriggered: logo.swell = !logo.swell
                onRunningChanged: if (!running) logo.swell = false
            }
        }
        Text {
            objectName: "audioTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: artwork.controller.title
            elide: Text.ElideMiddle
            font.pixelSize: Theme.textSize.title2
            font.bold: true
            color: "white"
        }
        Text {
            objectName: "audioArtist"
            width: parent.width
            visible: artwork.artist !== ""
            horizontalAlignment: Text.AlignHCenter
            text: artwork.artist
            elide: Text.ElideRight
            font.pixelSize: Theme.textSize.title3
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
}
