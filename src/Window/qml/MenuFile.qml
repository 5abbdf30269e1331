pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// File: open, recent files, subtitle file, close, quit.
Menu {
    id: root
    required property Actions actions
    required property PlayerController controller

    title: "File"
    width: 300
    // Submenu rows drawn like the others, with an arrow.
    delegate: MenuCheckItem {}

    MenuCommandItem { command: root.actions.command(Actions.Open) }
    Menu {
        id: recent
        width: 300
        readonly property Command command: root.actions.command(Actions.OpenRecent)
        title: command.title
        enabled: command.enabled
        Instantiator {
            model: root.controller ? root.controller.recents : []
            delegate: MenuCheckItem {
                required property var modelData
                text: modelData.displayName
                onTriggered: root.controller.openRecent(modelData)
            }
            onObjectAdded: (index, object) => recent.insertItem(index, object)
            onObjectRemoved: (index, object) => recent.removeItem(object)
        }
        MenuSeparator {}
        MenuCheckItem {
            text: "Clear Menu"
            onTriggered: root.controller.clearRecents()
        }
    }
    MenuCommandItem { command: root.actions.command(Actions.AddSubtitleFile) }
    MenuSeparator {}
    MenuCommandItem { command: root.actions.command(Actions.CloseVideo) }
    MenuSeparator {}
    MenuCommandItem { command: root.actions.command(Actions.Quit) }
}
