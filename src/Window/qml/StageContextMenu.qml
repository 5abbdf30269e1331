pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The stage's right-click menu: play/pause at the top, then the window's menus as submenus.
Menu {
    id: root
    required property Actions actions
    required property PlayerController controller
    required property QtObject formatter

    width: 300
    delegate: MenuCheckItem {}

    MenuCommandItem { command: root.actions.command(Actions.PlayPause) }
    MenuSeparator {}
    MenuFile { actions: root.actions; controller: root.controller }
    MenuEdit { actions: root.actions }
    MenuPlayback { actions: root.actions; controller: root.controller; formatter: root.formatter }
    MenuAudio { actions: root.actions }
    MenuView { actions: root.actions }
    MenuHelp { actions: root.actions }
}
