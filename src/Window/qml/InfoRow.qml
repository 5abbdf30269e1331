import QtQuick
import Orvanto.Window

// Not bound components: Qt 6.4's Loader creates its item in a context of its own, which bound
// components refuse.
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
        font.pixelSize: Theme.textSize.callout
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
    // One line: a light single-line field; several lines: a text editor that wraps. Both are
    // read-only and selectable.
    Loader {
        id: valueText
        x: 112 + 12
        width: Math.max(0, row.width - x)
        // No height of its own: the loader takes the height of the field it loads.
        sourceComponent: row.lineLimit <= 1 ? oneLine : severalLines
    }
    Component {
        id: oneLine
        TextInput {
            objectName: "infoRowValue"
            width: valueText.width
            text: metrics.elidedText(row.value, Qt.ElideMiddle, width)
            readOnly: true
            selectByMouse: true
            activeFocusOnPress: false
            font.pixelSize: Theme.textSize.callout
            color: "white"
            selectionColor: Theme.orange
            Accessible.ignored: true
        }
    }
    Component {
        id: severalLines
        TextEdit {
            objectName: "infoRowValue"
            width: valueText.width
            // Cut in the middle to what fits the allowed lines, then wrapped; the height
            // limit catches what word wrapping still pushes past them.
            text: metrics.elidedText(row.value, Qt.ElideMiddle, width * row.lineLimit * 0.9)
            height: Math.min(contentHeight, row.lineLimit * metrics.height + 1)
            clip: true
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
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
}
