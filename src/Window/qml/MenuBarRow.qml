pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The window's menu bar: a row of titles, each opening its own menu below it. While one menu
// is open, hovering another title switches to that menu.
Row {
    id: row
    required property Actions actions
    required property PlayerController controller
    required property QtObject formatter
    // The menu currently open, if any.
    property Menu openMenu: null
    readonly property bool menuOpen: openMenu !== null

    spacing: 2

    MenuBarTitle { bar: row; menu: MenuFile { actions: row.actions; controller: row.controller } }
    MenuBarTitle { bar: row; menu: MenuEdit { actions: row.actions } }
    MenuBarTitle {
        bar: row
        menu: MenuPlayback {
            actions: row.actions
            controller: row.controller
            formatter: row.formatter
        }
    }
    MenuBarTitle { bar: row; menu: MenuAudio { actions: row.actions } }
    MenuBarTitle { bar: row; menu: MenuView { actions: row.actions } }
    MenuBarTitle { bar: row; menu: MenuHelp { actions: row.actions } }
}
