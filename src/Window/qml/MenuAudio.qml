pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Audio: volume, mute, and the audio and subtitle tracks.
Menu {
    id: root
    required property Actions actions

    title: "Audio"
    width: 300
    // Submenu rows drawn like the others, with an arrow.
    delegate: MenuCheckItem {}

    MenuCommandItem { command: root.actions.command(Actions.VolumeUp) }
    MenuCommandItem { command: root.actions.command(Actions.VolumeDown) }
    MenuCommandItem { command: root.actions.command(Actions.Mute) }
    MenuSeparator {}
    MenuTrackItems {
        menu: root
        actions: root.actions
        offset: 4
    }
}
