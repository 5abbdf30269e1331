pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Edit: frame export and the settings.
Menu {
    id: menu
    required property Actions actions

    title: "Edit"

    MenuCommandItem { command: menu.actions.command(Actions.CopyFrame) }
    MenuCommandItem { command: menu.actions.command(Actions.SaveFrame) }
    MenuSeparator {}
    MenuCommandItem { command: menu.actions.command(Actions.Settings) }
}
