pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// One title of the menu bar, opening its menu below itself. The menu is made from
// `menuComponent` the first time it opens; its title is the title's `text`.
AbstractButton {
    id: title
    required property Component menuComponent
    // The menu once made; null before.
    property Menu menu: null
    // The row, which tracks the open menu.
    required property Item bar
    required property color textColor
    objectName: "menuTitle" + text
    implicitWidth: label.implicitWidth + 20
    implicitHeight: 24
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    function openMenu() {
        if (menu === null)
            menu = menuComponent.createObject(title);
        menu.popup(title, 0, title.height);
    }
    onClicked: {
        if (menu !== null && menu.opened) {
            menu.close();
        } else {
            openMenu();
        }
    }
    onHoveredChanged: {
        if (hovered && title.bar.openMenu !== null && title.bar.openMenu !== menu) {
            title.bar.openMenu.close();
            openMenu();
        }
    }
    Connections {
        target: title.menu
        function onOpened() { title.bar.openMenu = title.menu; }
        function onClosed() {
            if (title.bar.openMenu === title.menu)
                title.bar.openMenu = null;
        }
    }
    background: Rectangle {
        radius: 5
        readonly property color tint: title.textColor
        color: Qt.rgba(tint.r, tint.g, tint.b,
                       title.menu !== null && title.menu.opened ? 0.22 : title.hovered ? 0.12 : 0)
        border.width: title.visualFocus ? 1.5 : 0
        border.color: Theme.orange
    }
    contentItem: Text {
        id: label
        text: title.text
        color: title.textColor
        font.pixelSize: 13
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.onPressAction: clicked()
}
