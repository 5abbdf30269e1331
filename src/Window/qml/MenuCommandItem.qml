pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// A menu row for one command of the action table: its title, shortcut, enabled state and
// check mark come from the table; choosing it triggers the command.
MenuCheckItem {
    id: item
    required property Command command

    text: command.title
    enabled: command.enabled
    marked: command.checkable && command.checked
    shortcutText: command.shortcut
    onTriggered: command.trigger()
}
