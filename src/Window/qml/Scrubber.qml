pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// The position bar of the control bar: track, buffered and played parts, chapter marks, a
// knob and a time tooltip while engaged (hovered, dragged or focused). Pointer drags ask for
// scrubbing and commit on release (a click is a drag of zero length); arrow keys and the
// screen reader's adjust actions step. It keeps only its interaction state: the position
// shown and every change go through `time` and the three signals.
Item {
    id: scrubber

    // Seconds.
    property real time: 0
    // Seconds; 0 or less: unknown.
    property real duration: 0
    property real buffered: 0
    // ChapterValue list (id, title, start, end).
    property var chapters: []
    property bool reduceMotion: false
    required property QtObject formatter

    signal scrub(real to)
    signal commit(real at)
    signal step(real by)

    // Pointer x over the bar, clamped; meaningful only while `hovering`.
    property real hoverX: 0
    property bool hovering: false
    property bool dragging: false
    readonly property bool expanded: hovering || dragging || activeFocus

    readonly property real barWidth: Math.max(width, 1)
    readonly property real progress: duration > 0 ? clamp01(time / duration) : 0
    readonly property real bufferedFraction: duration > 0 ? clamp01(buffered / duration) : 0
    property real trackHeight: expanded ? 7 : 4
    property real engagement: expanded ? 1 : 0

    OrvantoAnimation on trackHeight {
        reduceMotion: scrubber.reduceMotion
        duration: 150
        easingType: Easing.OutQuad
    }
    OrvantoAnimation on engagement {
        reduceMotion: scrubber.reduceMotion
        duration: 150
        easingType: Easing.OutQuad
    }

    implicitHeight: 22
    implicitWidth: 200
    activeFocusOnTab: true

    function clamp01(v: real): real {
        return Math.min(Math.max(v, 0), 1);
    }
    function positionAt(x: real): real {
        return duration * clamp01(x / barWidth);
    }

    // Track.
    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: scrubber.barWidth
        height: scrubber.trackHeight
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.18)
    }
    // Buffered part.
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: scrubber.barWidth * scrubber.bufferedFraction
        height: scrubber.trackHeight
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.22)
        visible: width > 0
    }
    // Glow of the played part while engaged: soft orange layers around it.
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            readonly property real spread: 2 * (index + 1)
            x: -spread
            anchors.verticalCenter: parent.verticalCenter
            width: played.width + 2 * spread
            height: played.height + 2 * spread
            radius: height / 2
            color: Theme.orange
            opacity: 0.55 * scrubber.engagement * (0.35 - 0.1 * index)
            visible: opacity > 0
        }
    }
    // Played part, never narrower than a dot.
    Rectangle {
        id: played
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(scrubber.barWidth * scrubber.progress, scrubber.trackHeight)
        height: scrubber.trackHeight
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.orangeDeep }
            GradientStop { position: 0.5; color: Theme.orange }
            GradientStop { position: 1.0; color: Theme.orangeBright }
        }
    }
    // Chapter marks, centred on each chapter's start; none for a chapter at the very start.
    Repeater {
        model: scrubber.chapters
        delegate: Rectangle {
            required property var modelData
            visible: modelData.start > 0.5
            x: scrubber.barWidth * modelData.start / Math.max(scrubber.duration, 1) - 1
            anchors.verticalCenter: parent.verticalCenter
            width: 2
            height: scrubber.trackHeight
            color: Qt.rgba(0, 0, 0, 0.55)
        }
    }
    // Knob, centred on the end of the played part.
    Item {
        id: knob
        objectName: "scrubberKnob"
        width: 14
        height: 14
        x: scrubber.barWidth * scrubber.progress - 7
        anchors.verticalCenter: parent.verticalCenter
        opacity: scrubber.engagement
        visible: opacity > 0
        scale: scrubber.dragging ? 1.15 : 1
        Rectangle {
            // Shadow.
            x: -1
            y: 0
            width: 16
            height: 16
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.4)
        }
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: "white"
            border.width: scrubber.activeFocus ? 2.5 : 0
            border.color: Theme.orange
        }
    }
    // Hover tooltip: chapter title (with two chapters or more) and time, above the bar.
    Rectangle {
        id: tip
        objectName: "scrubberTip"
        readonly property real hoverTime: scrubber.clamp01(scrubber.hoverX / scrubber.barWidth)
                                          * scrubber.duration
        readonly property string chapterTitle: {
            const list = scrubber.chapters;
            if (!list || list.length < 2)
                return "";
            for (let i = list.length - 1; i >= 0; --i) {
                if (list[i].start <= hoverTime)
                    return list[i].title;
            }
            return "";
        }
        visible: scrubber.hovering && scrubber.duration > 0
        width: tipColumn.implicitWidth + 16
        height: tipColumn.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.8)
        x: Math.min(Math.max(scrubber.hoverX, 40), scrubber.barWidth - 40) - width / 2
        y: -20 - height / 2
        Accessible.ignored: true
        Column {
            id: tipColumn
            anchors.centerIn: parent
            spacing: 2
            Text {
                objectName: "scrubberTipChapter"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: text !== ""
                text: tip.chapterTitle
                font.pixelSize: Theme.textSize.caption2
                font.weight: Font.Medium
                color: Qt.rgba(1, 1, 1, 0.75)
            }
            Text {
                objectName: "scrubberTipTime"
                anchors.horizontalCenter: parent.horizontalCenter
                text: tip.visible ? scrubber.formatter.timecode(tip.hoverTime, false) : ""
                font.pixelSize: Theme.textSize.caption
                font.weight: Font.DemiBold
                color: "white"
            }
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor

        function follow(x: real) {
            scrubber.hoverX = Math.min(Math.max(x, 0), scrubber.barWidth);
        }
        onEntered: {
            follow(mouseX);
            scrubber.hovering = true;
        }
        onExited: scrubber.hovering = false
        onPositionChanged: mouse => {
            follow(mouse.x);
            if (pressed && scrubber.duration > 0) {
                scrubber.dragging = true;
                scrubber.scrub(scrubber.positionAt(mouse.x));
            }
        }
        onPressed: mouse => {
            follow(mouse.x);
            if (scrubber.duration > 0) {
                scrubber.dragging = true;
                scrubber.scrub(scrubber.positionAt(mouse.x));
            }
        }
        onReleased: mouse => {
            if (scrubber.dragging) {
                scrubber.dragging = false;
                scrubber.commit(scrubber.positionAt(mouse.x));
            }
        }
        // A drag taken away (the window lost the pointer) still ends where it was.
        onCanceled: {
            if (scrubber.dragging) {
                scrubber.dragging = false;
                scrubber.commit(scrubber.positionAt(scrubber.hoverX));
            }
        }
    }

    Keys.onLeftPressed: event => {
        scrubber.step(-5);
        event.accepted = true;
    }
    Keys.onRightPressed: event => {
        scrubber.step(5);
        event.accepted = true;
    }

    // One element hiding its parts; the position in words is its description, the numbers
    // its value (seconds), and the screen reader's adjustments step by 10 seconds. Playback
    // moving the position is never announced; a jump of the focused bar is.
    Accessible.role: Accessible.Slider
    Accessible.name: "Playback position"
    Accessible.focusable: true
    AdjustableValue.minimum: 0
    AdjustableValue.maximum: Math.max(duration, 0)
    AdjustableValue.current: time
    AdjustableValue.step: 10
    AdjustableValue.quietBelow: 2
    AdjustableValue.text: formatter.spokenDuration(time) + " of " + formatter.spokenDuration(duration)
    AdjustableValue.onIncrement: scrubber.step(10)
    AdjustableValue.onDecrement: scrubber.step(-10)
    AdjustableValue.onSetRequested: value => scrubber.step(value - scrubber.time)
}
