import QtQuick
import QtQuick.Window
import Orvanto.Window

// Not bound components: Qt 6.4's Loader creates its item in a context of its own, which bound
// components refuse.
// The playback stage, back to front: black, the picture (or the audio-only artwork), the
// input layer, subtitles, the opening overlay, the floating controls (chrome) and the toast.
// The chrome hides by itself while playing (ChromeAutoHide), and the pointer with it.
Item {
    id: stage
    required property PlayerController controller
    required property QtObject preferences
    required property QtObject formatter
    required property QtObject presenter
    required property QtObject desktop
    required property Window window
    // Reveals files in the desktop's file manager (FileManager); may be null.
    property QtObject fileManager: null
    property bool blurAvailable: false
    // The window's commands: the control bar's, the menu bar's and the right-click menu's.
    property Actions actions: null

    readonly property bool reduceMotion: desktop.reduceMotion
    readonly property bool reduceTransparency: desktop.reduceTransparency
    readonly property bool increaseContrast: desktop.increaseContrast
    readonly property bool playing: controller.snapshot.phase === "playing"
    readonly property bool hasVideo: controller.activeVideo !== undefined && controller.activeVideo !== null
    readonly property bool controlsVisible: autoHide.controlsVisible
    readonly property bool infoShown: controller.isInfoVisible && controller.hasMedia
    // Kept free above the bottom edge for the control bar: the panels end above it.
    readonly property real panelBottomClearance: 124
    readonly property string subtitleText: {
        const t = controller.snapshot.subtitleText;
        return t === undefined || t === null ? "" : t;
    }

    // Where the control bar goes: fill it with the bar; the padding and hover tracking are
    // already in place around it.
    readonly property alias controlBarSlot: controlBarHolder
    // Where the statistics overlay (left) and the information panel (right) go; each slot
    // slides in from its edge while its panel is shown.
    readonly property alias statsSlot: statsHolder
    readonly property alias infoSlot: infoHolder
    // The picture and the artwork, for glass panels that blur what lies behind them.
    readonly property alias backdrop: picture

    ChromeAutoHide {
        id: autoHide
        objectName: "chromeAutoHide"
        playing: stage.playing
        infoPanelOpen: stage.infoShown
        statsVisible: stage.controller.isStatsVisible
        activityTick: stage.controller.activityTick
        screenReaderRunning: stage.desktop.screenReaderRunning
        hideDelay: stage.preferences.controlsHideDelay
        // The keyboard in the chrome holds it like the pointer does: a control with focus
        // never fades away under the keyboard user.
        pointerOverChrome: controlBarHover.hovered || infoHover.hovered || stage.keyboardInChrome
    }

    // The focused item is one of the floating controls (menus open from them count too).
    readonly property bool keyboardInChrome: {
        for (let item = stage.window.activeFocusItem; item !== null; item = item.parent) {
            if (item === chrome)
                return true;
        }
        return false;
    }

    // No background of its own: the window clears to black, and the video item draws its
    // letterbox bars; a covered full-window fill would still be paid for on a software GPU.
    Item {
        id: picture
        anchors.fill: parent
        Loader {
            anchors.fill: parent
            active: stage.hasVideo
            sourceComponent: StagePicture {
                controller: stage.controller
            }
        }
        Loader {
            anchors.fill: parent
            active: !stage.hasVideo && stage.controller.hasMedia
            sourceComponent: AudioOnlyArtwork {
                controller: stage.controller
                reduceMotion: stage.reduceMotion
            }
        }
    }

    WindowDragArea {
        id: inputLayer
        objectName: "stageInput"
        anchors.fill: parent
        window: stage.window
        focus: true
        activeFocusOnTab: true
        cursorShape: stage.controlsVisible ? Qt.ArrowCursor : Qt.BlankCursor
        onSingleClicked: stage.controller.togglePlayPause()
        onDoubleClickedOnce: stage.presenter.toggleFullScreen()

        Accessible.role: Accessible.Button
        Accessible.name: (stage.hasVideo ? "Video: " : "Audio: ") + stage.controller.title
        Accessible.description: (stage.playing ? "Playing" : "Paused")
            + ". Space plays or pauses. Left and right arrows skip. Up and down change volume."
        Accessible.onPressAction: stage.controller.togglePlayPause()
        Accessible.focusable: true

        // Tab from the picture shows hidden controls before moving on, so that the next
        // control can take focus (the item moves focus itself, after these handlers).
        Keys.onTabPressed: event => {
            stage.keyboardNavigating = true;
            autoHide.bump();
            event.accepted = false;
        }
        Keys.onBacktabPressed: event => {
            stage.keyboardNavigating = true;
            autoHide.bump();
            event.accepted = false;
        }
        // The right-click menu from the keyboard.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Menu
                    || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                stageMenu.popup(inputLayer, inputLayer.width / 2, inputLayer.height / 2);
                event.accepted = true;
            }
        }
    }

    // The right-click menu.
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: stage.actions !== null
        onTapped: stageMenu.popup()
    }
    StageContextMenu {
        id: stageMenu
        objectName: "contextMenu"
        actions: stage.actions
        controller: stage.controller
        formatter: stage.formatter
    }

    // Pointer movement anywhere over the stage shows the controls and restarts the delay.
    HoverHandler {
        id: stageHover
        cursorShape: stage.controlsVisible ? Qt.ArrowCursor : Qt.BlankCursor
        property point lastPosition
        onPointChanged: {
            // Only a real move: the point is also re-sent when items change under it.
            const at = point.scenePosition;
            if (at.x !== lastPosition.x || at.y !== lastPosition.y) {
                lastPosition = at;
                stage.keyboardNavigating = false;
            }
            if (hovered)
                autoHide.bump();
        }
    }

    SubtitleView {
        objectName: "subtitleView"
        visible: stage.subtitleText !== ""
        text: stage.subtitleText
        textScale: stage.preferences.subtitleScale
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        anchors.bottom: parent.bottom
        anchors.bottomMargin: bottomPadding
        property real bottomPadding: stage.controlsVisible ? 150 : 40
        OrvantoAnimation on bottomPadding {
            reduceMotion: stage.reduceMotion
            duration: 250
            easingType: Easing.OutQuad
        }
    }

    OpeningOverlay {
        objectName: "openingOverlay"
        anchors.centerIn: parent
        visible: stage.controller.openingName !== ""
        controller: stage.controller
        name: stage.controller.openingName
        reduceTransparency: stage.reduceTransparency
        increaseContrast: stage.increaseContrast
        blur: stage.blurAvailable
        backdrop: picture
    }

    Item {
        id: chrome
        objectName: "chrome"
        anchors.fill: parent
        opacity: stage.controlsVisible ? 1 : 0
        enabled: stage.controlsVisible
        // Visible (and so in the Tab chain) from the moment the controls are asked to show.
        visible: opacity > 0 || stage.controlsVisible
        OrvantoAnimation on opacity {
            reduceMotion: stage.reduceMotion
            duration: 300
            easingType: Easing.InOutQuad
        }

        TitleStrip {
            id: titleStrip
            objectName: "titleStrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            controller: stage.controller
            formatter: stage.formatter
            reduceTransparency: stage.reduceTransparency
            increaseContrast: stage.increaseContrast
            trailingInset: menuBar.visible ? menuBar.width + menuBar.anchors.rightMargin : 0
            trailingInsetHeight: menuBar.y + menuBar.height
        }

        Item {
            id: controlBarArea
            objectName: "controlBarArea"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: controlBarHolder.height > 0 ? controlBarHolder.height + 20 : 0
            HoverHandler {
                id: controlBarHover
            }
            Item {
                id: controlBarHolder
                objectName: "controlBarSlot"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                height: controlBarLoader.height
                // Over a playing picture every overlay is drawn again with each picture unless
                // it is kept as a layer, redrawn only when it changes. The layer reaches out
                // over the bar's shadow and up over the position bar's tooltip.
                Item {
                    id: controlBarLayer
                    readonly property real reach: 48
                    readonly property real margin: 20
                    x: (controlBarHolder.width - controlBarLoader.width) / 2 - margin
                    y: -reach
                    width: controlBarLoader.width + 2 * margin
                    height: controlBarLoader.height + reach + margin
                    layer.enabled: true
                }
                Loader {
                    id: controlBarLoader
                    parent: controlBarLayer
                    x: controlBarLayer.margin
                    y: controlBarLayer.reach
                    active: stage.actions !== null
                    width: Math.min(820, controlBarHolder.width)
                    sourceComponent: ControlBar {
                        objectName: "controlBar"
                        live: chrome.visible
                        controller: stage.controller
                        preferences: stage.preferences
                        formatter: stage.formatter
                        presenter: stage.presenter
                        actions: stage.actions
                        reduceMotion: stage.reduceMotion
                        reduceTransparency: stage.reduceTransparency
                        increaseContrast: stage.increaseContrast
                    }
                }
            }
        }

        MenuBarRow {
            id: menuBar
            objectName: "menuBar"
            visible: stage.actions !== null
            // At the trailing end of the title strip, clear of the window buttons and title.
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 6
            actions: stage.actions
            controller: stage.controller
            formatter: stage.formatter
        }

        Item {
            id: statsHolder
            objectName: "statsSlot"
            // The overlay keeps its glass and its rows as layers of their own (its rows change
            // ten times a second, the picture under it thirty). It clips, so nothing reaches
            // outside it.
            // A window too narrow for both panels side by side shows the information panel
            // alone; the statistics come back when it closes.
            readonly property bool crowded: infoHolder.shown
                && stage.width < 16 + Theme.statsPanelWidth + 12 + Theme.infoPanelWidth + 14
            readonly property bool shown: stage.controller.isStatsVisible && !crowded
            y: 52 + titleStrip.stackedOffset
            x: shown ? 16 : -width - 16
            width: childrenRect.width
            // Never over the control bar: a low window cuts the overlay off above it.
            height: Math.min(childrenRect.height,
                             Math.max(0, parent.height - y - stage.panelBottomClearance))
            clip: true
            opacity: shown ? 1 : 0
            visible: opacity > 0
            OrvantoAnimation on x { reduceMotion: stage.reduceMotion; duration: 350; easingType: Easing.OutCubic }
            OrvantoAnimation on opacity { reduceMotion: stage.reduceMotion; duration: 350; easingType: Easing.OutCubic }
            // Made only while shown or sliding out: a hidden overlay costs nothing.
            Loader {
                active: statsHolder.shown || statsHolder.opacity > 0
                sourceComponent: StatsOverlay {
                    objectName: "statsOverlay"
                    controller: stage.controller
                    live: chrome.visible && statsHolder.visible
                    reduceTransparency: stage.reduceTransparency
                    increaseContrast: stage.increaseContrast
                    blur: stage.blurAvailable
                    backdrop: picture
                }
            }
        }

        Item {
            id: infoHolder
            objectName: "infoSlot"
            readonly property bool shown: stage.infoShown
            y: 44 + titleStrip.stackedOffset
            x: shown ? parent.width - width - 14 : parent.width + 14
            width: infoLoader.width
            height: Math.max(0, parent.height - y - stage.panelBottomClearance)
            opacity: shown ? 1 : 0
            visible: opacity > 0
            OrvantoAnimation on x { reduceMotion: stage.reduceMotion; duration: 350; easingType: Easing.OutCubic }
            OrvantoAnimation on opacity { reduceMotion: stage.reduceMotion; duration: 350; easingType: Easing.OutCubic }
            HoverHandler {
                id: infoHover
            }
            // A layer, as the control bar, with room around the card for its shadow.
            Item {
                id: infoLayer
                readonly property real reach: 16
                x: -reach
                y: -reach
                width: infoLoader.width + 2 * reach
                height: infoHolder.height + 3 * reach
                layer.enabled: true
                Loader {
                    id: infoLoader
                    x: infoLayer.reach
                    y: infoLayer.reach
                    active: infoHolder.shown || infoHolder.opacity > 0
                    sourceComponent: InfoPanel {
                        objectName: "infoPanel"
                        controller: stage.controller
                        fileManager: stage.fileManager
                        maximumHeight: infoHolder.height
                        reduceTransparency: stage.reduceTransparency
                        increaseContrast: stage.increaseContrast
                        blur: stage.blurAvailable
                        backdrop: picture
                    }
                }
            }
        }
    }

    ToastView {
        id: toast
        objectName: "toastView"
        readonly property var current: stage.controller.toast
        readonly property bool present: current !== undefined && current !== null
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        opacity: present ? 1 : 0
        visible: opacity > 0
        reduceTransparency: stage.reduceTransparency
        increaseContrast: stage.increaseContrast
        blur: stage.blurAvailable
        backdrop: picture
        // The last toast stays in place while it fades out.
        onCurrentChanged: {
            const t = stage.controller.toast;
            if (t !== undefined && t !== null) {
                systemImage = t.systemImage;
                text = t.text;
            }
        }
        OrvantoAnimation on opacity {
            reduceMotion: stage.reduceMotion
            duration: 200
            easingType: Easing.OutQuad
        }
    }

    // A focused control that goes away (a menu rebuilt while it closes) leaves the keyboard
    // nowhere; it comes back to the picture, where the window's keys and Escape work.
    Connections {
        target: stage.window
        function onActiveFocusItemChanged() {
            // Controls take focus only from the keyboard.
            if (stage.keyboardInChrome)
                stage.keyboardNavigating = true;
            Qt.callLater(stage.recoverFocus);
        }
    }
    function recoverFocus() {
        const focus = stage.window.activeFocusItem;
        if (stage.window.active && (focus === null || focus === stage.window.contentItem))
            inputLayer.forceActiveFocus(Qt.OtherFocusReason);
    }

    // Set by Tab and by focus on a control, cleared when the pointer moves: the picture shows
    // its focus ring only to someone moving through the window with the keyboard.
    property bool keyboardNavigating: false

    Rectangle {
        objectName: "stageFocusRing"
        anchors.fill: parent
        anchors.margins: 3
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: Theme.orange
        visible: inputLayer.activeFocus && stage.keyboardNavigating
        Accessible.ignored: true
    }
    // Escape closes the information panel, else the statistics, and brings the keyboard back
    // to the picture (open menus close themselves first).
    Keys.onEscapePressed: {
        if (stage.infoShown)
            stage.controller.isInfoVisible = false;
        else if (stage.controller.isStatsVisible)
            stage.controller.isStatsVisible = false;
        inputLayer.forceActiveFocus(Qt.OtherFocusReason);
    }
}
