pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// One row of the statistics table: the label in the label column, the value beside it on one
// line, cut in the middle when too long and selectable. One element for screen readers.
Item {
    id: row
    required property string label
    required property string value
    // Shared by the rows so the value column lines up.
    required property real labelWidth
    required property FontMetrics metrics

    implicitHeight: valueText.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    Text {
        width: row.labelWidth
        text: row.label
        font: row.metrics.font
        color: Qt.rgba(1, 1, 1, 0.6)
        Accessible.ignored: true
    }
    TextEdit {
        id: valueText
        objectName: "statsValue"
        x: row.labelWidth + 14
        width: Math.max(0, row.width - x)
        text: row.metrics.elidedText(row.value, Qt.ElideMiddle, width)
        font: row.metrics.font
        color: "white"
        readOnly: true
        selectByMouse: true
        activeFocusOnPress: false
        selectionColor: Theme.orange
        Accessible.ignored: true
    }
}
