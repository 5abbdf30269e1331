pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Playback: play/pause, jumps, frames, speed, chapters, playlist items.
Menu {
    id: menu
    required property Actions actions
    required property PlayerController controller
    required property QtObject formatter

    title: "Playback"

    MenuCommandItem { command: menu.actions.command(Actions.PlayPause) }
    MenuSeparator {}
    MenuCommandItem { command: menu.actions.command(Actions.JumpBack) }
    MenuCommandItem { command: menu.actions.command(Actions.JumpForward) }
    MenuCommandItem { command: menu.actions.command(Actions.PreviousFrame) }
    MenuCommandItem { command: menu.actions.command(Actions.NextFrame) }
    MenuSeparator {}
    Menu {
        id: speed
        title: menu.actions.command(Actions.Speed).title
        Instantiator {
            model: menu.controller.rates
            delegate: MenuCheckItem {
                required property real modelData
                text: modelData === 1 ? "Normal" : menu.formatter.rate(modelData)
                marked: menu.controller.snapshot.rate === modelData
                onTriggered: {
                    if (!marked)
                        menu.controller.setRate(modelData);
                }
            }
            onObjectAdded: (index, object) => speed.insertItem(index, object)
            onObjectRemoved: (index, object) => speed.removeItem(object)
        }
    }
    MenuCommandItem { command: menu.actions.command(Actions.Faster) }
    MenuCommandItem { command: menu.actions.command(Actions.Slower) }
    MenuCommandItem { command: menu.actions.command(Actions.NormalSpeed) }
    MenuSeparator {}
    Menu {
        id: chapters
        readonly property Command command: menu.actions.command(Actions.Chapters)
        title: command.title
        enabled: command.enabled
        Instantiator {
            model: menu.controller.media ? menu.controller.media.chapters : []
            delegate: MenuCheckItem {
                required property var modelData
                text: menu.formatter.timecode(modelData.start, false) + "  " + modelData.title
                onTriggered: menu.controller.seek(modelData.start)
            }
            onObjectAdded: (index, object) => chapters.insertItem(index, object)
            onObjectRemoved: (index, object) => chapters.removeItem(object)
        }
    }
    MenuSeparator {}
    MenuCommandItem { command: menu.actions.command(Actions.PreviousItem) }
    MenuCommandItem { command: menu.actions.command(Actions.NextItem) }
}
