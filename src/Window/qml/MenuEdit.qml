pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Edit: frame export and the settings.
Menu {
    id: root
    required property Actions actions

    title: "Edit"
    width: 300
    // Submenu rows drawn like the others, with an arrow.
    delegate: MenuCheckItem {}

    MenuCommandItem { command: root.actions.command(Actions.CopyFrame) }
    MenuCommandItem { command: root.actions.command(Actions.SaveFrame) }
    MenuSeparator {}
    MenuCommandItem { command: root.actions.command(Actions.Settings) }
}
