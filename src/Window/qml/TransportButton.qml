pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// A jump button of the control bar: the circular arrow numbered with the jump interval. The
// icon shows the interval when it is 5, 10, 15, 30, 45 or 60 and 10 otherwise; the label
// always names the interval itself ("Jump back 20 seconds").
ChromeButton {
    id: button
    // Seconds, at least 1.
    required property int interval
    required property bool forward

    readonly property int iconNumber: [5, 10, 15, 30, 45, 60].indexOf(interval) >= 0 ? interval
                                                                                    : 10
    // The icon font has numbered arrows for these; the others are drawn as the plain arrow
    // with the number set over it.
    readonly property var fontGlyphs: forward ? {"5": "\ue058", "10": "\ue056", "30": "\ue057"}
                                              : {"5": "\ue05b", "10": "\ue059", "30": "\ue05a"}
    readonly property string glyph: fontGlyphs[String(iconNumber)] ?? ""

    systemImage: (forward ? "goforward." : "gobackward.") + iconNumber
    label: (forward ? "Jump forward " : "Jump back ") + interval + " seconds"
    size: 17

    contentItem: Item {
        implicitWidth: 32
        implicitHeight: 32
        opacity: button.down ? 0.6 : 1
        Text {
            anchors.centerIn: parent
            visible: button.glyph !== ""
            text: button.glyph
            font.family: Theme.iconFamily
            font.pixelSize: Math.round(button.size * 1.25)
            color: "white"
        }
        Text {
            id: arrow
            anchors.centerIn: parent
            visible: button.glyph === ""
            // The plain circular arrow ("replay"), mirrored for forward jumps.
            text: "\ue042"
            font.family: Theme.iconFamily
            font.pixelSize: Math.round(button.size * 1.25)
            color: "white"
            transform: Scale {
                origin.x: arrow.width / 2
                xScale: button.forward ? -1 : 1
            }
        }
        Text {
            objectName: "skipIconNumber"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            visible: button.glyph === ""
            text: button.iconNumber
            font.pixelSize: Math.round(button.size * 0.45)
            font.bold: true
            color: "white"
        }
    }
}
