pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// A symbol drawn from the icon font: `name` is a symbol name of the theme's table.
Text {
    required property string name
    property real size: 16

    text: Theme.glyph(name)
    font.family: Theme.iconFamily
    font.pixelSize: Math.round(size * 1.25)
    color: "white"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
