pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Help: the keyboard-shortcut list.
Menu {
    id: root
    required property Actions actions

    title: "Help"

    MenuCommandItem { command: root.actions.command(Actions.KeyboardShortcuts) }
}
