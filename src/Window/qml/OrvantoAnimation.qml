import QtQuick

// The one way views animate a change of a value: `OrvantoAnimation on opacity { ... }`.
// With Reduce Motion on, the change is applied in one step, with no animation at all.
Behavior {
    id: behavior
    property bool reduceMotion: false
    // Milliseconds.
    property int duration: 250
    property int easingType: Easing.InOutQuad

    enabled: !reduceMotion
    NumberAnimation {
        duration: behavior.duration
        easing.type: behavior.easingType
    }
}
