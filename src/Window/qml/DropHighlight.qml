import QtQuick
import QtQuick.Shapes
import Orvanto.Window

// Shown over the whole window while files are dragged over it.
Item {
    id: highlight
    Accessible.role: Accessible.StaticText
    Accessible.name: "Drop to Play"

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    // A dark plate keeps the sign readable over whatever is under it (the empty state's
    // wordmark in the light appearance, a bright picture).
    Rectangle {
        objectName: "dropSignPlate"
        anchors.centerIn: sign
        width: sign.implicitWidth + 48
        height: sign.implicitHeight + 36
        radius: 18
        color: Qt.rgba(0.11, 0.11, 0.11, 0.95)
    }
    Column {
        id: sign
        anchors.centerIn: parent
        spacing: 12
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "arrow.down.circle.fill"
            size: 54
            font.weight: Font.DemiBold
            color: Theme.orange
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Drop to Play"
            font.pixelSize: Theme.textSize.title2
            font.bold: true
            color: "white"
        }
    }
    // A dashed rounded frame 14 px inside the window's edge, stroked inside its own edge.
    Shape {
        id: frame
        anchors.fill: parent
        anchors.margins: 14
        readonly property real inset: 1.5
        readonly property real r: 18
        ShapePath {
            strokeColor: Theme.orange
            strokeWidth: 3
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            // Dash lengths are in units of the stroke width: 10 on, 8 off.
            dashPattern: [10 / 3, 8 / 3]
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            startX: frame.inset + frame.r
            startY: frame.inset
            PathLine { x: frame.width - frame.inset - frame.r; y: frame.inset }
            PathArc { x: frame.width - frame.inset; y: frame.inset + frame.r; radiusX: frame.r; radiusY: frame.r }
            PathLine { x: frame.width - frame.inset; y: frame.height - frame.inset - frame.r }
            PathArc { x: frame.width - frame.inset - frame.r; y: frame.height - frame.inset; radiusX: frame.r; radiusY: frame.r }
            PathLine { x: frame.inset + frame.r; y: frame.height - frame.inset }
            PathArc { x: frame.inset; y: frame.height - frame.inset - frame.r; radiusX: frame.r; radiusY: frame.r }
            PathLine { x: frame.inset; y: frame.inset + frame.r }
            PathArc { x: frame.inset + frame.r; y: frame.inset; radiusX: frame.r; radiusY: frame.r }
        }
    }
}
