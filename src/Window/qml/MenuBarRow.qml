pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The window's menu bar: a row of titles, each opening its own menu below it. While one menu
// is open, hovering another title switches to that menu.
Row {
    id: row
    required property Actions actions
    required property PlayerController controller
    required property QtObject formatter
    // The menu currently open, if any.
    property Menu openMenu: null
    readonly property bool menuOpen: openMenu !== null

    spacing: 2

    component Title: AbstractButton {
        id: title
        required property Menu menu
        objectName: "menuTitle" + text
        implicitWidth: label.implicitWidth + 20
        implicitHeight: 24
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        text: menu.title
        onClicked: {
            if (menu.opened) {
                menu.close();
            } else {
                menu.popup(title, 0, title.height);
            }
        }
        onHoveredChanged: {
            if (hovered && row.openMenu !== null && row.openMenu !== menu) {
                row.openMenu.close();
                menu.popup(title, 0, title.height);
            }
        }
        Connections {
            target: title.menu
            function onOpened() { row.openMenu = title.menu; }
            function onClosed() {
                if (row.openMenu === title.menu)
                    row.openMenu = null;
            }
        }
        background: Rectangle {
            radius: 5
            color: title.menu.opened ? Qt.rgba(1, 1, 1, 0.22)
                                     : Qt.rgba(1, 1, 1, title.hovered ? 0.12 : 0)
        }
        contentItem: Text {
            id: label
            text: title.text
            color: "white"
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Accessible.role: Accessible.MenuItem
        Accessible.name: text
    }

    Title { menu: MenuFile { actions: row.actions; controller: row.controller } }
    Title { menu: MenuEdit { actions: row.actions } }
    Title {
        menu: MenuPlayback {
            actions: row.actions
            controller: row.controller
            formatter: row.formatter
        }
    }
    Title { menu: MenuAudio { actions: row.actions } }
    Title { menu: MenuView { actions: row.actions } }
    Title { menu: MenuHelp { actions: row.actions } }
}
