pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// One highlight of the information panel: icon, a large title and a caption, on a faint
// rounded tile; one element for screen readers ("1920 × 1080, 1080p").
Rectangle {
    id: tile
    required property string symbol
    required property string title
    required property string caption

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.06)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.08)

    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + caption

    Column {
        id: column
        x: 12
        y: 12
        width: tile.width - 24
        spacing: 6
        Icon {
            name: tile.symbol
            size: 14
            font.weight: Font.DemiBold
            color: Theme.orange
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            objectName: "tileTitle"
            width: parent.width
            text: tile.title
            font.pixelSize: Theme.textSize.body + 2
            font.bold: true
            color: "white"
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.round((Theme.textSize.body + 2) * 0.7)
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
        Text {
            objectName: "tileCaption"
            width: parent.width
            text: tile.caption
            font.pixelSize: Theme.textSize.caption
            color: Qt.rgba(1, 1, 1, 0.7)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
