pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// A short notice over the picture: icon and text on a glass capsule. Screen readers hear the
// text from the window's announcement element, not from here.
GlassPanel {
    id: toastView
    property string systemImage: ""
    property string text: ""

    capsule: true
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 18
    Accessible.ignored: true

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: toastView.systemImage !== ""
            name: toastView.systemImage !== "" ? toastView.systemImage : "square"
            size: 14
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "toastText"
            anchors.verticalCenter: parent.verticalCenter
            text: toastView.text
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: "white"
        }
    }
}
