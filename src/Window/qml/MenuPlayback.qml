pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Playback: play/pause, jumps, frames, speed, chapters, playlist items.
Menu {
    id: root
    required property Actions actions
    required property PlayerController controller
    required property QtObject formatter

    title: "Playback"
    width: 300
    // Submenu rows drawn like the others, with an arrow.
    delegate: MenuCheckItem {}

    MenuCommandItem { command: root.actions.command(Actions.PlayPause) }
    MenuSeparator {}
    MenuCommandItem { command: root.actions.command(Actions.JumpBack) }
    MenuCommandItem { command: root.actions.command(Actions.JumpForward) }
    MenuCommandItem { command: root.actions.command(Actions.PreviousFrame) }
    MenuCommandItem { command: root.actions.command(Actions.NextFrame) }
    MenuSeparator {}
    Menu {
        id: speed
        width: 200
        title: root.actions.command(Actions.Speed).title
        Instantiator {
            model: root.controller ? root.controller.rates : []
            delegate: MenuCheckItem {
                required property real modelData
                text: modelData === 1 ? "Normal" : root.formatter.rate(modelData)
                marked: root.controller.snapshot.rate === modelData
                onTriggered: {
                    if (!marked)
                        root.controller.setRate(modelData);
                }
            }
            onObjectAdded: (index, object) => speed.insertItem(index, object)
            onObjectRemoved: (index, object) => speed.removeItem(object)
        }
    }
    MenuCommandItem { command: root.actions.command(Actions.Faster) }
    MenuCommandItem { command: root.actions.command(Actions.Slower) }
    MenuCommandItem { command: root.actions.command(Actions.NormalSpeed) }
    MenuSeparator {}
    Menu {
        id: chapters
        width: 300
        readonly property Command command: root.actions.command(Actions.Chapters)
        title: command.title
        enabled: command.enabled
        Instantiator {
            model: root.controller && root.controller.media ? root.controller.media.chapters : []
            delegate: MenuCheckItem {
                required property var modelData
                text: root.formatter.timecode(modelData.start, false) + "  " + modelData.title
                onTriggered: root.controller.seek(modelData.start)
            }
            onObjectAdded: (index, object) => chapters.insertItem(index, object)
            onObjectRemoved: (index, object) => chapters.removeItem(object)
        }
    }
    MenuSeparator {}
    MenuCommandItem { command: root.actions.command(Actions.PreviousItem) }
    MenuCommandItem { command: root.actions.command(Actions.NextItem) }
}
