import QtQuick
import Orvanto.Window

// Not bound components: Qt 6.4's Loader creates its item in a context of its own, which bound
// components refuse.
// One row of the information panel's list, drawn by the view of its kind: a section title, a
// labelled fact, a stream card or a chapter. `gap` is the space above it.
Item {
    id: entry
    required property int kind
    required property int gap
    required property string label
    required property string value
    required property int lineLimit
    required property string symbol
    required property string heading
    required property bool isActive
    required property var lines
    required property double start
    required property string timecode
    required property string accessibleName
    // Called with the chapter's start when a chapter row is clicked.
    property var seek: function(seconds) {}

    implicitHeight: gap + (loader.item ? loader.item.implicitHeight : 0)

    Loader {
        id: loader
        y: entry.gap
        width: entry.width
        height: item ? item.implicitHeight : 0
        sourceComponent: entry.kind === InfoPanelModel.SectionTitle ? sectionTitle
                       : entry.kind === InfoPanelModel.Line ? line
                       : entry.kind === InfoPanelModel.Stream ? stream
                       : chapter
    }

    Component {
        id: sectionTitle
        InfoSectionTitle {
            objectName: "infoSectionTitle"
            title: entry.label
        }
    }
    Component {
        id: line
        InfoRow {
            objectName: "infoRow"
            label: entry.label
            value: entry.value
            lineLimit: entry.lineLimit
        }
    }
    Component {
        id: stream
        InfoStreamCard {
            objectName: "streamCard"
            symbol: entry.symbol
            heading: entry.heading
            isActive: entry.isActive
            lines: entry.lines
        }
    }
    Component {
        id: chapter
        InfoChapterRow {
            objectName: "chapterRow"
            timecode: entry.timecode
            title: entry.label
            spokenName: entry.accessibleName
            onClicked: entry.seek(entry.start)
        }
    }
}
