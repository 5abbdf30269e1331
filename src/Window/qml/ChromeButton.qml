pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// A round icon button of the window's tools: the icon centred in a 32 px circle that is also
// its hit area, a faint white disc while hovered, orange while its tool is on.
AbstractButton {
    id: button
    required property string systemImage
    required property string label
    property string help: ""
    property bool isActive: false
    property real size: 15

    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    // Only points inside the circle count as hits.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const dx = point.x - button.width / 2;
            const dy = point.y - button.height / 2;
            return dx * dx + dy * dy <= (button.width / 2) * (button.width / 2);
        }
    }

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(1, 1, 1, button.hovered ? 0.14 : 0)
        border.width: button.visualFocus ? 1.5 : 0
        border.color: Theme.orange
    }
    contentItem: Icon {
        name: button.systemImage
        size: button.size
        font.weight: Font.DemiBold
        color: button.isActive ? Theme.orange : "white"
        opacity: button.down ? 0.6 : 1
    }

    ToolTip.visible: hovered
    ToolTip.delay: 700
    ToolTip.text: help !== "" ? help : label

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: isActive
    Accessible.onPressAction: clicked()
}
