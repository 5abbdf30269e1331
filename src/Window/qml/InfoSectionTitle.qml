pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// The title of a section of the information panel, in small bold capitals; a heading for
// screen readers.
Text {
    required property string title
    text: title.toUpperCase()
    font.pixelSize: Theme.textSize.caption
    font.bold: true
    color: Qt.rgba(1, 1, 1, 0.55)
    Accessible.role: Accessible.Heading
    Accessible.name: title
}
