pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window

// Thin handles along the edges and corners of the frameless window that resize it: the
// window manager's resize where it offers one, our own otherwise. Absent in full screen.
Item {
    id: handles
    required property Window window
    readonly property int thickness: 6
    visible: window.visibility !== Window.FullScreen && window.visibility !== Window.Maximized

    component Handle: MouseArea {
        id: handle
        required property int edges
        property bool resizingOurselves: false
        property point pressGlobal
        property rect startGeometry

        cursorShape: {
            const h = (edges & Qt.LeftEdge) || (edges & Qt.RightEdge);
            const v = (edges & Qt.TopEdge) || (edges & Qt.BottomEdge);
            if (h && v)
                return ((edges & Qt.LeftEdge) && (edges & Qt.TopEdge))
                        || ((edges & Qt.RightEdge) && (edges & Qt.BottomEdge))
                       ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor;
            return h ? Qt.SizeHorCursor : Qt.SizeVerCursor;
        }
        onPressed: mouse => {
            resizingOurselves = !handles.window.startSystemResize(edges);
            pressGlobal = mapToGlobal(mouse.x, mouse.y);
            const w = handles.window;
            startGeometry = Qt.rect(w.x, w.y, w.width, w.height);
        }
        onPositionChanged: mouse => {
            if (!resizingOurselves)
                return;
            const w = handles.window;
            const p = mapToGlobal(mouse.x, mouse.y);
            const dx = p.x - pressGlobal.x;
            const dy = p.y - pressGlobal.y;
            const g = startGeometry;
            if (edges & Qt.RightEdge)
                w.width = Math.max(w.minimumWidth, g.width + dx);
            if (edges & Qt.BottomEdge)
                w.height = Math.max(w.minimumHeight, g.height + dy);
            if (edges & Qt.LeftEdge) {
                const width = Math.max(w.minimumWidth, g.width - dx);
                w.x = g.x + g.width - width;
                w.width = width;
            }
            if (edges & Qt.TopEdge) {
                const height = Math.max(w.minimumHeight, g.height - dy);
                w.y = g.y + g.height - height;
                w.height = height;
            }
        }
        onReleased: resizingOurselves = false
        onCanceled: resizingOurselves = false
    }

    Handle { edges: Qt.LeftEdge; x: 0; y: handles.thickness; width: handles.thickness; height: handles.height - 2 * handles.thickness }
    Handle { edges: Qt.RightEdge; x: handles.width - handles.thickness; y: handles.thickness; width: handles.thickness; height: handles.height - 2 * handles.thickness }
    Handle { edges: Qt.TopEdge; x: handles.thickness; y: 0; width: handles.width - 2 * handles.thickness; height: handles.thickness }
    Handle { edges: Qt.BottomEdge; x: handles.thickness; y: handles.height - handles.thickness; width: handles.width - 2 * handles.thickness; height: handles.thickness }
    Handle { edges: Qt.LeftEdge | Qt.TopEdge; x: 0; y: 0; width: handles.thickness * 2; height: handles.thickness * 2 }
    Handle { edges: Qt.RightEdge | Qt.TopEdge; x: handles.width - 2 * handles.thickness; y: 0; width: handles.thickness * 2; height: handles.thickness * 2 }
    Handle { edges: Qt.LeftEdge | Qt.BottomEdge; x: 0; y: handles.height - 2 * handles.thickness; width: handles.thickness * 2; height: handles.thickness * 2 }
    Handle { edges: Qt.RightEdge | Qt.BottomEdge; x: handles.width - 2 * handles.thickness; y: handles.height - 2 * handles.thickness; width: handles.thickness * 2; height: handles.thickness * 2 }
}
