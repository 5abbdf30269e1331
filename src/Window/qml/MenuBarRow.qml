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

    // Each menu is made when its title first opens it: the window's first frame shows only
    // the titles.
    MenuBarTitle {
        bar: row
        textColor: row.textColor
        text: "File"
        menuComponent: Component { MenuFile { actions: row.actions; controller: row.controller } }
    }
    MenuBarTitle {
        bar: row
        textColor: row.textColor
        text: "Edit"
        menuComponent: Component { MenuEdit { actions: row.actions } }
    }
    MenuBarTitle {
        bar: row
        textColor: row.textColor
        text: "Playback"
        menuComponent: Component {
            MenuPlayback {
                actions: row.actions
                controller: row.controller
                formatter: row.formatter
            }
        }
    }
    MenuBarTitle {
        bar: row
        textColor: row.textColor
        text: "Audio"
        menuComponent: Component { MenuAudio { actions: row.actions } }
    }
    MenuBarTitle {
        bar: row
        textColor: row.textColor
        text: "View"
        menuComponent: Component { MenuView { actions: row.actions } }
    }
    MenuBarTitle {
        bar: row
        textColor: row.textColor
        text: "Help"
        menuComponent: Component { MenuHelp { actions: row.actions } }
    }
}
