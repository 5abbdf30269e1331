pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The round orange play/pause button in the middle of the transport: a 46 px disc of the
// accent gradient with an orange halo (stronger while hovered), a faint white rim and the
// play or pause glyph; slightly larger while hovered. Only the disc takes clicks.
AbstractButton {
    id: button
    required property bool playing

    implicitWidth: 46 + 12
    implicitHeight: 46
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    containmentMask: QtObject {
        function contains(point: point): bool {
            const dx = point.x - button.width / 2;
            const dy = point.y - button.height / 2;
            return dx * dx + dy * dy <= 23 * 23;
        }
    }

    background: null
    contentItem: Item {
        scale: button.hovered ? 1.05 : 1
        // Halo standing in for the coloured shadow: three widening orange circles fading
        // outwards, two points below the disc. Each pixel is drawn once, as the control bar's
        // shadow is: the innermost circle filled with the three circles' combined opacity, the
        // outer ones as rings around it with theirs.
        Repeater {
            model: 3
            delegate: Rectangle {
                id: halo
                required property int index
                readonly property real step: (button.hovered ? 4.5 : 3) * 2 / 3
                readonly property real spread: step * (index + 1)
                readonly property real strength: button.hovered ? 0.7 : 0.45
                readonly property real combined: 1 - [0, 1, 2].slice(index).reduce(
                    (clear, i) => clear * (1 - halo.strength * (0.3 - 0.08 * i)), 1)
                readonly property color tint: Qt.rgba(Theme.orange.r, Theme.orange.g,
                                                      Theme.orange.b, combined)
                anchors.horizontalCenter: parent.horizontalCenter
                y: 2 - spread
                width: 46 + 2 * spread
                height: 46 + 2 * spread
                radius: width / 2
                color: index === 0 ? tint : "transparent"
                border.width: index === 0 ? 0 : step
                border.color: tint
            }
        }
        Rectangle {
            id: disc
            anchors.horizontalCenter: parent.horizontalCenter
            width: 46
            height: 46
            radius: 23
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.orangeBright }
                GradientStop { position: 0.5; color: Theme.orange }
                GradientStop { position: 1.0; color: Theme.orangeDeep }
            }
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.25)
            opacity: button.down ? 0.8 : 1
        }
        Rectangle {
            // Keyboard focus ring.
            anchors.centerIn: disc
            width: 52
            height: 52
            radius: 26
            color: "transparent"
            border.width: 2
            border.color: "white"
            visible: button.visualFocus
        }
        Icon {
            anchors.centerIn: disc
            anchors.horizontalCenterOffset: button.playing ? 0 : 1.5
            name: button.playing ? "pause.fill" : "play.fill"
            size: 19
            font.bold: true
            color: "white"
        }
    }

    ToolTip.visible: hovered
    ToolTip.delay: 700
    ToolTip.text: playing ? "Pause (Space)" : "Play (Space)"

    Accessible.role: Accessible.Button
    Accessible.name: playing ? "Pause" : "Play"
    Accessible.onPressAction: clicked()
}
