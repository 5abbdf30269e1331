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
    // The titles' colour: white over the picture, the appearance's text colour elsewhere.
    property color textColor: "white"

    spacing: 2

    MenuBarTitle { bar: row; textColor: row.textColor; menu: MenuFile { actions: row.actions; controller: row.controller } }
    MenuBarTitle { bar: row; textColor: row.textColor; menu: MenuEdit { actions: row.actions } }
    MenuBarTitle {
        bar: row
        textColor: row.textColor
        menu: MenuPlayback {
            actions: row.actions
            controller: row.controller
            formatter: row.formatter
        }
    }
    MenuBarTitle { bar: row; textColor: row.textColor; menu: MenuAudio { actions: row.actions } }
    MenuBarTitle { bar: row; textColor: row.textColor; menu: MenuView { actions: row.actions } }
    MenuBarTitle { bar: row; textColor: row.textColor; menu: MenuHelp { actions: row.actions } }
}
