pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Orvanto.Window

// The frameless window's own close, minimise and zoom buttons, top left: three small discs
// that show their symbols while the pointer is over the group.
Row {
    id: buttons
    required property Window window
    spacing: 8

    HoverHandler { id: groupHover }

    component WindowButton: AbstractButton {
        id: button
        required property color tint
        required property string symbol
        required property string label
        implicitWidth: 14
        implicitHeight: 14
        focusPolicy: Qt.TabFocus
        background: Rectangle {
            radius: width / 2
            color: button.tint
            opacity: button.down ? 0.7 : 1
            border.width: button.visualFocus ? 1.5 : 0.5
            border.color: button.visualFocus ? "white" : Qt.rgba(0, 0, 0, 0.25)
        }
        contentItem: Icon {
            name: button.symbol
            size: 8
            color: Qt.rgba(0, 0, 0, 0.6)
            visible: groupHover.hovered || button.visualFocus
        }
        ToolTip.visible: hovered
        ToolTip.delay: 700
        ToolTip.text: label
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: clicked()
    }

    WindowButton {
        objectName: "closeButton"
        tint: "#ff5f57"
        symbol: "xmark"
        label: "Close"
        onClicked: buttons.window.close()
    }
    WindowButton {
        objectName: "minimizeButton"
        tint: "#febc2e"
        symbol: "minus"
        label: "Minimize"
        onClicked: buttons.window.showMinimized()
    }
    WindowButton {
        objectName: "zoomButton"
        tint: "#28c840"
        symbol: "plus"
        label: "Zoom"
        onClicked: {
            if (buttons.window.visibility === Window.Maximized)
                buttons.window.showNormal();
            else
                buttons.window.showMaximized();
        }
    }
}
