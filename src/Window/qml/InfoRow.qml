pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// A labelled fact of the information panel: the label in a 112 px column, the value beside
// it, selectable, cut in the middle past `lineLimit` lines. Shows nothing for an empty value.
// Read by a screen reader as one element, "label: value".
Item {
    id: row
    required property string label
    required property string value
    property int lineLimit: 1

    visible: value !== ""
    implicitWidth: 312
    implicitHeight: visible ? Math.max(labelText.implicitHeight, valueText.height) : 0

    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    FontMetrics {
        id: metrics
        font: valueText.font
    }

    Text {
        id: labelText
        width: 112
        text: row.label
        font.pixelSize: Theme.textSize.callout
        color: Qt.rgba(1, 1, 1, 0.6)
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        Accessible.ignored: true
    }
    TextEdit {
        id: valueText
        objectName: "infoRowValue"
        x: 112 + 12
        width: Math.max(0, row.width - x)
        // Cut in the middle to what fits the allowed lines, then wrapped; the height limit
        // catches what word wrapping still pushes past them.
        text: row.lineLimit <= 1
              ? metrics.elidedText(row.value, Qt.ElideMiddle, width)
              : metrics.elidedText(row.value, Qt.ElideMiddle, width * row.lineLimit * 0.9)
        height: Math.min(contentHeight, row.lineLimit * metrics.height + 1)
        clip: row.lineLimit > 1
        wrapMode: row.lineLimit <= 1 ? TextEdit.NoWrap : TextEdit.WrapAtWordBoundaryOrAnywhere
        horizontalAlignment: TextEdit.AlignLeft
        readOnly: true
        selectByMouse: true
        activeFocusOnPress: false
        font.pixelSize: Theme.textSize.callout
        color: "white"
        selectionColor: Theme.orange
        Accessible.ignored: true
    }
}
