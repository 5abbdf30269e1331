pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Help: the keyboard-shortcut list.
Menu {
    id: root
    required property Actions actions

    title: "Help"
    width: 300
    // Submenu rows drawn like the others, with an arrow.
    delegate: MenuCheckItem {}

    MenuCommandItem { command: root.actions.command(Actions.KeyboardShortcuts) }
}
