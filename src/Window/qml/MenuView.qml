pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// View: information and statistics panels, window sizes, floating.
Menu {
    id: menu
    required property Actions actions

    title: "View"

    MenuCommandItem { command: menu.actions.command(Actions.ShowInformation) }
    MenuCommandItem { command: menu.actions.command(Actions.ShowStatistics) }
    MenuSeparator {}
    MenuCommandItem { command: menu.actions.command(Actions.ActualSize) }
    MenuCommandItem { command: menu.actions.command(Actions.DoubleSize) }
    MenuCommandItem { command: menu.actions.command(Actions.FitToScreen) }
    MenuCommandItem { command: menu.actions.command(Actions.FloatOnTop) }
}
