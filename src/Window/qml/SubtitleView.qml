pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// The current subtitle text, centred, white on a dark rounded box, sized by the scale
// preference (26 px at scale 1).
Item {
    id: subtitle
    required property string text
    // The subtitle scale preference.
    property real textScale: 1.0

    implicitWidth: box.width + 120
    implicitHeight: box.height

    Rectangle {
        id: box
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(label.implicitWidth, subtitle.width - 120 - 28) + 28
        height: label.height + 12
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.35)
        Text {
            id: label
            objectName: "subtitleText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, subtitle.width - 120 - 28)
            text: subtitle.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 26 * subtitle.textScale
            font.weight: Font.DemiBold
            color: "white"
            style: Text.Outline
            styleColor: Qt.rgba(0, 0, 0, 0.8)
        }
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: "Subtitle: " + text
}
