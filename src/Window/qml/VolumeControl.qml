pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Mute button and volume slider, bound to the controller's volume and mute state.
Row {
    id: control
    required property PlayerController controller
    // Only the mute button, where the bar is narrow.
    property bool compact: false

    spacing: 4

    // The volume in whole percent, halves rounded up.
    readonly property int percent: Math.round(controller.volume * 100)

    function nudge(by: real, event: KeyEvent) {
        controller.volume += by; // stored clamped to 0…1
        event.accepted = true;
    }

    ChromeButton {
        objectName: "muteButton"
        anchors.verticalCenter: parent.verticalCenter
        systemImage: control.controller.volumeSymbol
        label: control.controller.isMuted ? "Unmute" : "Mute"
        help: "Mute (M)"
        size: 14
        onClicked: control.controller.toggleMute()
    }
    Slider {
        id: slider
        objectName: "volumeSlider"
        visible: !control.compact
        anchors.verticalCenter: parent.verticalCenter
        width: 96
        height: 22
        from: 0
        to: 1
        stepSize: 0
        focusPolicy: Qt.TabFocus
        value: control.controller.volume
        onMoved: control.controller.volume = value

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.25)
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Theme.orange
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 12
            height: 12
            radius: 6
            color: "white"
            border.width: slider.visualFocus ? 2 : 0
            border.color: Theme.orange
        }

        // Arrow keys on the focused slider move it as the window's volume keys do.
        Keys.onLeftPressed: event => control.nudge(-0.05, event)
        Keys.onDownPressed: event => control.nudge(-0.05, event)
        Keys.onRightPressed: event => control.nudge(0.05, event)
        Keys.onUpPressed: event => control.nudge(0.05, event)

        // For screen readers the value is in percent, in numbers and in words.
        Accessible.name: "Volume"
        AdjustableValue.minimum: 0
        AdjustableValue.maximum: 100
        AdjustableValue.current: control.percent
        AdjustableValue.step: 5
        AdjustableValue.text: control.percent + " percent"
        AdjustableValue.onIncrement: control.controller.volume += 0.05
        AdjustableValue.onDecrement: control.controller.volume -= 0.05
        AdjustableValue.onSetRequested: value => control.controller.volume = value / 100
    }
}
