pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Help: the keyboard-shortcut list.
Menu {
    id: menu
    required property Actions actions

    title: "Help"

    MenuCommandItem { command: menu.actions.command(Actions.KeyboardShortcuts) }
}
