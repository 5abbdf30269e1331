import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Orvanto.Window

// The player window: frameless, with its own window buttons; the playback stage while a file
// is open or opening, the empty state otherwise; files dropped anywhere open; the
// controller's alerts as in-window dialogs.
Window {
    id: playerWindow
    required property PlayerController controller
    required property QtObject preferences
    required property QtObject formatter
    required property QtObject presenter
    required property QtObject desktop
    required property QtObject fileManager
    // Runs the quit sequence when the window closes or Quit is chosen; without one the window
    // simply closes.
    property ApplicationShell shell: null
    // Set by the program where a hardware GPU renders: glass panels may then blur.
    property bool blurAvailable: false

    readonly property bool stageShown: controller.hasMedia || controller.openingName !== ""
    property bool dropTargeted: false
    readonly property bool chromeUp: !stageShown || (stageLoader.item !== null && stageLoader.item.controlsVisible)
    // The commands with their shortcuts; the menus and the control bar show the same rows.
    readonly property alias actions: commandTable

    width: 1100
    height: 680
    minimumWidth: 520
    minimumHeight: 320
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "black"
    title: stageShown ? controller.title : "Orvanto"

    function requestQuit() {
        if (shell !== null)
            shell.requestQuit();
        else
            close();
    }

    onClosing: close => {
        if (shell !== null) {
            close.accepted = false;
            shell.requestQuit();
        }
    }

    // Of dropped locations, the local files in their order.
    function fileUrls(urls: list<url>): list<url> {
        const files = [];
        for (let i = 0; i < urls.length; ++i) {
            if (String(urls[i]).startsWith("file:"))
                files.push(urls[i]);
        }
        return files;
    }

    Actions {
        id: commandTable
        objectName: "actions"
        controller: playerWindow.controller
        presenter: playerWindow.presenter
        window: playerWindow
        onQuitRequested: playerWindow.requestQuit()
        onSettingsRequested: sideWindows.showSettings()
        onShortcutsRequested: sideWindows.showShortcuts()
    }
    SideWindows {
        id: sideWindows
        objectName: "sideWindows"
        preferences: playerWindow.preferences
        actions: commandTable
    }

    Loader {
        id: stageLoader
        anchors.fill: parent
        active: playerWindow.stageShown
        focus: active
        sourceComponent: PlayerStage {
            controller: playerWindow.controller
            preferences: playerWindow.preferences
            formatter: playerWindow.formatter
            presenter: playerWindow.presenter
            desktop: playerWindow.desktop
            window: playerWindow
            fileManager: playerWindow.fileManager
            blurAvailable: playerWindow.blurAvailable
            actions: commandTable
        }
    }
    Loader {
        id: emptyLoader
        anchors.fill: parent
        active: !playerWindow.stageShown
        focus: active
        sourceComponent: EmptyStateView {
            controller: playerWindow.controller
            formatter: playerWindow.formatter
            desktop: playerWindow.desktop
            fileManager: playerWindow.fileManager
            window: playerWindow
        }
    }

    // The empty state's menu bar, where the stage's is not: the same menus, in the text colour
    // of the appearance.
    Loader {
        active: !playerWindow.stageShown
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 6
        sourceComponent: MenuBarRow {
            objectName: "emptyStateMenuBar"
            textColor: playerWindow.desktop.darkAppearance ? "white" : Qt.rgba(0, 0, 0, 0.85)
            actions: commandTable
            controller: playerWindow.controller
            formatter: playerWindow.formatter
        }
    }

    DropArea {
        id: dropArea
        objectName: "dropArea"
        anchors.fill: parent
        onEntered: drag => {
            playerWindow.dropTargeted = playerWindow.fileUrls(drag.urls).length > 0;
            if (!playerWindow.dropTargeted)
                drag.accepted = false;
        }
        onExited: playerWindow.dropTargeted = false
        onDropped: drop => {
            playerWindow.dropTargeted = false;
            const files = playerWindow.fileUrls(drop.urls);
            if (files.length === 0) {
                drop.accepted = false;
                return;
            }
            drop.accept(Qt.CopyAction);
            playerWindow.controller.open(files);
        }
    }

    DropHighlight {
        objectName: "dropHighlight"
        anchors.fill: parent
        visible: playerWindow.dropTargeted
    }

    WindowButtons {
        objectName: "windowButtons"
        x: 16
        y: 12
        window: playerWindow
        visible: opacity > 0 && playerWindow.visibility !== Window.FullScreen
        opacity: playerWindow.chromeUp ? 1 : 0
        OrvantoAnimation on opacity {
            reduceMotion: playerWindow.desktop.reduceMotion
            duration: 250
            easingType: Easing.InOutQuad
        }
    }

    ResizeHandles {
        anchors.fill: parent
        window: playerWindow
    }

    // Made while the controller has an alert to show.
    Loader {
        anchors.fill: parent
        active: playerWindow.controller.alert !== undefined && playerWindow.controller.alert !== null
        sourceComponent: AlertDialog {
            controller: playerWindow.controller
            increaseContrast: playerWindow.desktop.increaseContrast
        }
    }

    // Screen readers learn of toasts through this element: its text is set and it is shown,
    // which the accessibility bus passes on as an alert.
    Item {
        id: announcement
        objectName: "announcer"
        property string accessibleAnnouncement: ""
        width: 1
        height: 1
        visible: false
        Accessible.role: Accessible.AlertMessage
        Accessible.name: accessibleAnnouncement
        onAccessibleAnnouncementChanged: {
            visible = false;
            if (accessibleAnnouncement !== "") {
                visible = true;
                announcementTimer.restart();
            }
        }
        Timer {
            id: announcementTimer
            interval: 1400
            onTriggered: announcement.visible = false
        }
    }
}
