import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Orvanto.Window

// The controller's alert as an in-window dialog: title, message, and the buttons "Remove from
// Recents" (only for a file that could not be found) and "OK". Any way of dismissing it
// clears the controller's alert.
Dialog {
    id: dialog
    required property PlayerController controller
    property bool reduceTransparency: false
    property bool increaseContrast: false

    readonly property var alert: controller.alert
    readonly property bool present: alert !== undefined && alert !== null
    readonly property bool offersRemove: present && alert.hasMissingRecentPath

    objectName: "alertDialog"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(420, (parent ? parent.width : 420) - 40)
    padding: 20
    topPadding: 20

    onPresentChanged: present ? open() : close()
    Component.onCompleted: if (present) open()
    onClosed: if (present) controller.dismissAlert()

    function dismiss() {
        controller.dismissAlert();
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }

    background: GlassPanel {
        radius: 14
        reduceTransparency: true
        increaseContrast: dialog.increaseContrast
    }

    header: null
    // Not drawn (no header), but names the dialog for screen readers.
    title: present ? alert.title : ""
    contentItem: Column {
        spacing: 8
        Icon {
            name: "exclamationmark.triangle.fill"
            size: 26
            color: Theme.orange
        }
        Text {
            objectName: "alertTitle"
            width: parent.width
            text: dialog.present ? dialog.alert.title : ""
            wrapMode: Text.Wrap
            font.pixelSize: Theme.textSize.headline
            font.bold: true
            color: "white"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "alertMessage"
            width: parent.width
            visible: dialog.present && dialog.alert.hasMessage
            text: dialog.present ? dialog.alert.message : ""
            wrapMode: Text.Wrap
            font.pixelSize: Theme.textSize.callout
            color: Qt.rgba(1, 1, 1, 0.8)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    footer: Item {
        implicitHeight: buttonRow.implicitHeight + 20
        Row {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.top: parent.top
            spacing: 10
            AlertButton {
                objectName: "removeFromRecentsButton"
                visible: dialog.offersRemove
                text: "Remove from Recents"
                onClicked: {
                    const path = dialog.alert.missingRecentPath;
                    dialog.controller.removeRecent(path);
                    dialog.dismiss();
                }
            }
            AlertButton {
                objectName: "alertOkButton"
                text: "OK"
                prominent: true
                focus: true
                onClicked: dialog.dismiss()
            }
        }
    }

    component AlertButton: Button {
        id: alertButton
        property bool prominent: false
        focusPolicy: Qt.StrongFocus
        padding: 6
        leftPadding: 16
        rightPadding: 16
        font.pixelSize: Theme.textSize.body
        font.weight: Font.DemiBold
        contentItem: Text {
            text: alertButton.text
            font: alertButton.font
            color: alertButton.prominent && !dialog.increaseContrast ? "white"
                 : alertButton.prominent ? "black" : "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: height / 2
            color: alertButton.prominent ? Theme.orange : Qt.rgba(1, 1, 1, alertButton.hovered ? 0.22 : 0.14)
            opacity: alertButton.down ? 0.75 : 1
            border.width: alertButton.visualFocus ? 2 : 0
            border.color: "white"
        }
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }
}
