pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Audio: volume, mute, and the audio and subtitle tracks.
Menu {
    id: menu
    required property Actions actions

    title: "Audio"

    MenuCommandItem { command: menu.actions.command(Actions.VolumeUp) }
    MenuCommandItem { command: menu.actions.command(Actions.VolumeDown) }
    MenuCommandItem { command: menu.actions.command(Actions.Mute) }
    MenuSeparator {}
    MenuTrackItems {
        menu: menu
        actions: menu.actions
        offset: 4
    }
}
