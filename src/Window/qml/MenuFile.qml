pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// File: open, recent files, subtitle file, close, quit.
Menu {
    id: menu
    required property Actions actions
    required property PlayerController controller

    title: "File"

    MenuCommandItem { command: menu.actions.command(Actions.Open) }
    Menu {
        id: recent
        readonly property Command command: menu.actions.command(Actions.OpenRecent)
        title: command.title
        enabled: command.enabled
        Instantiator {
            model: menu.controller.recents
            delegate: MenuCheckItem {
                required property var modelData
                text: modelData.displayName
                onTriggered: menu.controller.openRecent(modelData)
            }
            onObjectAdded: (index, object) => recent.insertItem(index, object)
            onObjectRemoved: (index, object) => recent.removeItem(object)
        }
        MenuSeparator {}
        MenuCheckItem {
            text: "Clear Menu"
            onTriggered: menu.controller.clearRecents()
        }
    }
    MenuCommandItem { command: menu.actions.command(Actions.AddSubtitleFile) }
    MenuSeparator {}
    MenuCommandItem { command: menu.actions.command(Actions.CloseVideo) }
    MenuSeparator {}
    MenuCommandItem { command: menu.actions.command(Actions.Quit) }
}
