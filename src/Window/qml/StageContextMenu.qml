pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The stage's right-click menu: play/pause at the top, then the window's menus as submenus.
Menu {
    id: menu
    required property Actions actions
    required property PlayerController controller
    required property QtObject formatter

    MenuCommandItem { command: menu.actions.command(Actions.PlayPause) }
    MenuSeparator {}
    MenuFile { actions: menu.actions; controller: menu.controller }
    MenuEdit { actions: menu.actions }
    MenuPlayback { actions: menu.actions; controller: menu.controller; formatter: menu.formatter }
    MenuAudio { actions: menu.actions }
    MenuView { actions: menu.actions }
    MenuHelp { actions: menu.actions }
}
