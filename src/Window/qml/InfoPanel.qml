import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// Not bound components: Qt 6.4's list view creates its header and footer in a context of its
// own, which bound components refuse.
// The information panel: the open file's title, highlight tiles, the file's facts, a card per
// stream (the streams in use marked "Playing"), the chapters (click to play from one) and
// the remaining tags, with Copy Info and Show in File Manager below. Rows are made by a list
// view as they scroll into sight; the model keeps them current with the controller.
Item {
    id: panel
    required property PlayerController controller
    property bool reduceTransparency: false
    property bool increaseContrast: false
    property bool blur: false
    property Item backdrop: null
    // Reveals files (FileManager); may be null, then the button is disabled.
    property QtObject fileManager: null
    // The most the panel may grow to; shorter content makes it shorter.
    property real maximumHeight: 600

    width: Theme.infoPanelWidth
    height: Math.min(maximumHeight, header.height + 2 + listContentHeight + footer.height)
    readonly property real listContentHeight: list.contentHeight
    readonly property real radius: 20

    Accessible.role: Accessible.Grouping
    Accessible.name: "Video information"

    InfoPanelModel {
        id: infoModel
        objectName: "infoModel"
        controller: panel.controller
    }

    // A soft shadow around and below the card, drawn as a few widening faint outlines (a
    // blurred shadow costs too much under a software renderer).
    Repeater {
        model: 4
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * 3
            x: -spread
            y: 6 - spread
            width: panel.width + 2 * spread
            height: panel.height + 2 * spread
            radius: panel.radius + spread
            color: "transparent"
            border.width: 3
            border.color: Qt.rgba(0, 0, 0, [0.16, 0.1, 0.06, 0.03][index])
        }
    }

    GlassPanel {
        anchors.fill: parent
        radius: panel.radius
        reduceTransparency: panel.reduceTransparency
        increaseContrast: panel.increaseContrast
        blur: panel.blur
        backdrop: panel.backdrop

        Column {
            anchors.fill: parent

            Item {
                id: header
                objectName: "infoHeader"
                width: parent.width
                height: headerColumn.implicitHeight + 32
                Column {
                    id: headerColumn
                    x: 16
                    y: 16
                    width: parent.width - 32 - closeButton.width - 10
                    spacing: 3
                    Text {
                        text: "INFORMATION"
                        font.pixelSize: Theme.textSize.caption
                        font.bold: true
                        color: Theme.orange
                        Accessible.role: Accessible.Heading
                        Accessible.name: "Information"
                    }
                    TextEdit {
                        id: titleText
                        objectName: "infoTitle"
                        width: parent.width
                        text: titleMetrics.elidedText(infoModel.title, Qt.ElideRight, width * 1.85)
                        height: Math.min(contentHeight, 2 * titleMetrics.height + 1)
                        clip: true
                        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                        horizontalAlignment: TextEdit.AlignLeft
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnPress: false
                        font.pixelSize: Theme.textSize.title3
                        font.weight: Font.DemiBold
                        color: "white"
                        selectionColor: Theme.orange
                        Accessible.role: Accessible.StaticText
                        Accessible.name: infoModel.title
                        FontMetrics {
                            id: titleMetrics
                            font: titleText.font
                        }
                    }
                }
                ChromeButton {
                    id: closeButton
                    objectName: "infoCloseButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    y: 12
                    systemImage: "xmark"
                    label: "Close information"
                    size: 12
                    onClicked: panel.controller.isInfoVisible = false
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.08)
            }

            ListView {
                id: list
                objectName: "infoList"
                width: parent.width
                height: panel.height - header.height - footer.height - 2
                clip: true
                model: infoModel
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: false
                cacheBuffer: 0
                // The tiles settle after the rows are laid out, and a list view keeps its rows
                // in place when its header grows, which pushed the tiles out at the top of a
                // short panel: until the reader scrolls, the list shows its top.
                property bool keepsTop: true
                onMovementStarted: keepsTop = false
                function showTopIfKept() {
                    if (keepsTop) {
                        positionViewAtBeginning();
                    }
                }
                // Shown while the list scrolls or is hovered (a scroll bar always on, bound to
                // the list's estimated content height, kept the window redrawing).
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                    onPressedChanged: list.keepsTop = false
                }

                header: Item {
                    width: list.width
                    height: tiles.count > 0 ? grid.height + 18 : 18
                    // Later: the list view is still placing the header when this changes.
                    onHeightChanged: Qt.callLater(list.showTopIfKept)
                    Grid {
                        id: grid
                        x: 18
                        y: 18
                        columns: 2
                        spacing: 10
                        readonly property real cell: Math.max(10, (list.width - 36 - spacing) / 2)
                        Repeater {
                            id: tiles
                            model: infoModel.tiles
                            InfoHighlightTile {
                                required property var modelData
                                objectName: "highlightTile"
                                width: grid.cell
                                symbol: modelData.symbol
                                title: modelData.title
                                caption: modelData.caption
                            }
                        }
                    }
                }
                footer: Item {
                    width: list.width
                    height: 18
                }
                delegate: InfoEntry {
                    x: 18
                    width: list.width - 36
                    seek: function (seconds) {
                        panel.controller.seek(seconds);
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.08)
            }

            Item {
                id: footer
                width: parent.width
                height: copyButton.implicitHeight + 24
                InfoFooterButton {
                    id: copyButton
                    objectName: "copyInfoButton"
                    x: 12
                    y: 12
                    text: "Copy Info"
                    systemImage: "doc.on.doc"
                    onClicked: panel.controller.copyInformation()
                }
                InfoFooterButton {
                    objectName: "showInFileManagerButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    y: 12
                    text: "Show in File Manager"
                    systemImage: "folder"
                    enabled: panel.fileManager !== null && infoModel.filePath !== ""
                    onClicked: panel.fileManager.revealFile(infoModel.filePath)
                }
            }
        }
    }
}
