pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window

// The window's background: dragging moves the window (the window manager's move where it
// offers one, our own otherwise); a click that is neither a drag nor the first half of a
// double click reports singleClicked, a double click reports doubleClickedOnce only.
MouseArea {
    id: area
    required property Window window

    signal singleClicked()
    signal doubleClickedOnce()

    property bool dragged: false
    property bool movingOurselves: false
    property point pressGlobal
    property point windowStart

    acceptedButtons: Qt.LeftButton
    hoverEnabled: true

    onPressed: mouse => {
        dragged = false;
        movingOurselves = false;
        pressGlobal = mapToGlobal(mouse.x, mouse.y);
    }
    onPositionChanged: mouse => {
        if (!pressed || (dragged && !movingOurselves))
            return;
        const p = mapToGlobal(mouse.x, mouse.y);
        if (movingOurselves) {
            window.x = windowStart.x + p.x - pressGlobal.x;
            window.y = windowStart.y + p.y - pressGlobal.y;
            return;
        }
        if (Math.abs(p.x - pressGlobal.x) + Math.abs(p.y - pressGlobal.y) < Qt.styleHints.startDragDistance)
            return;
        dragged = true;
        clickTimer.stop();
        if (window.visibility === Window.FullScreen)
            return;
        if (!window.startSystemMove()) {
            movingOurselves = true;
            windowStart = Qt.point(window.x, window.y);
        }
    }
    onReleased: movingOurselves = false
    onCanceled: movingOurselves = false
    onClicked: {
        if (!dragged)
            clickTimer.restart();
    }
    onDoubleClicked: {
        clickTimer.stop();
        doubleClickedOnce();
    }

    Timer {
        id: clickTimer
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: area.singleClicked()
    }
}
