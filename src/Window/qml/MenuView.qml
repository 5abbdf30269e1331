pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// View: information and statistics panels, window sizes, floating.
Menu {
    id: root
    required property Actions actions

    title: "View"
    width: 300
    // Submenu rows drawn like the others, with an arrow.
    delegate: MenuCheckItem {}

    MenuCommandItem { command: root.actions.command(Actions.ShowInformation) }
    MenuCommandItem { command: root.actions.command(Actions.ShowStatistics) }
    MenuSeparator {}
    MenuCommandItem { command: root.actions.command(Actions.ActualSize) }
    MenuCommandItem { command: root.actions.command(Actions.DoubleSize) }
    MenuCommandItem { command: root.actions.command(Actions.FitToScreen) }
    MenuCommandItem { command: root.actions.command(Actions.FloatOnTop) }
}
