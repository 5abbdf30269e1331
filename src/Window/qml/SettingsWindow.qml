pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Orvanto.Window

// The settings window: Playback, Interface and About tabs over the preferences object. A
// stored value that is none of a picker's choices shows no choice and is left as it is.
Window {
    id: window
    required property QtObject preferences
    required property Actions actions
    required property SideWindows about

    title: "Orvanto Settings"
    width: 520 + 40
    height: 420
    minimumWidth: width
    maximumWidth: width
    color: palette.window

    component Note: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    // A picker over (text, value) choices.
    component Picker: RowLayout {
        id: picker
        required property string label
        required property var choices
        required property var value
        signal chosen(var value)
        Layout.fillWidth: true
        Label {
            text: picker.label
            Layout.fillWidth: true
        }
        ComboBox {
            objectName: "picker" + picker.label
            Layout.preferredWidth: 170
            textRole: "text"
            model: picker.choices
            currentIndex: picker.choices.findIndex(c => c.value === picker.value)
            displayText: currentIndex < 0 ? "" : currentText
            onActivated: index => picker.chosen(picker.choices[index].value)
            // Read with the label beside it.
            Accessible.name: picker.label
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        TabBar {
            id: tabs
            Layout.fillWidth: true
            Repeater {
                model: [{text: "Playback", icon: "play.circle"},
                        {text: "Interface", icon: "macwindow"},
                        {text: "About", icon: "info.circle"}]
                delegate: TabButton {
                    id: tab
                    required property var modelData
                    objectName: "tab" + modelData.text
                    text: modelData.text
                    background: Rectangle {
                        implicitHeight: 36
                        color: tab.checked ? "white" : (tab.hovered ? "#e4e4e8" : "#ececef")
                        border.width: tab.visualFocus ? 2 : 0
                        border.color: Theme.orange
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 2
                            color: Theme.orange
                            visible: tab.checked
                        }
                    }
                    contentItem: Row {
                        spacing: 6
                        Icon {
                            name: modelData.icon === "macwindow" ? "rectangle.on.rectangle"
                                                                 : modelData.icon
                            size: 13
                            color: Theme.orange
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: modelData.text
                            color: "#1c1c1e"
                            font.bold: tab.checked
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            // Playback.
            ColumnLayout {
                spacing: 8
                Switch {
                    objectName: "resumePlayback"
                    text: "Resume where you left off"
                    checked: window.preferences.resumePlayback
                    onToggled: window.preferences.resumePlayback = checked
                }
                Note { text: "Files you stop partway through reopen at the same moment." }
                Switch {
                    objectName: "autoAdvance"
                    text: "Play the next item automatically"
                    checked: window.preferences.autoAdvance
                    onToggled: window.preferences.autoAdvance = checked
                }
                Picker {
                    label: "Jump interval"
                    choices: [5, 10, 15, 30, 60].map(s => ({text: s + " seconds", value: s}))
                    value: window.preferences.skipInterval
                    onChosen: v => window.preferences.skipInterval = v
                }
                Switch {
                    objectName: "hardwareDecoding"
                    text: "Use hardware decoding (VA-API)"
                    checked: window.preferences.hardwareDecoding
                    onToggled: window.preferences.hardwareDecoding = checked
                }
                Note {
                    text: "Hardware decoding uses less power for H.264, HEVC, ProRes, VP9 and AV1 "
                          + "where your computer supports it. Changes apply to the next file you "
                          + "open."
                }
                Item { Layout.fillHeight: true }
            }

            // Interface.
            ColumnLayout {
                spacing: 8
                Picker {
                    label: "Hide controls after"
                    choices: [1.5, 2.5, 5, 10].map(s => ({text: s + " seconds", value: s}))
                    value: window.preferences.controlsHideDelay
                    onChosen: v => window.preferences.controlsHideDelay = v
                }
                Note {
                    text: "Controls stay visible while paused, while a screen reader is running, "
                          + "and while the pointer is over them."
                }
                Picker {
                    label: "Subtitle size"
                    choices: [{text: "Small", value: 0.8}, {text: "Medium", value: 1.0},
                              {text: "Large", value: 1.3}, {text: "Extra Large", value: 1.7}]
                    value: window.preferences.subtitleScale
                    onChosen: v => window.preferences.subtitleScale = v
                }
                Switch {
                    objectName: "showRemainingTime"
                    text: "Show remaining time instead of duration"
                    checked: window.preferences.showRemainingTime
                    onToggled: window.preferences.showRemainingTime = checked
                }
                Switch {
                    objectName: "resizeWindowToVideo"
                    text: "Resize the window to fit each video"
                    checked: window.preferences.resizeWindowToVideo
                    onToggled: window.preferences.resizeWindowToVideo = checked
                }
                Item { Layout.fillHeight: true }
            }

            // About.
            ColumnLayout {
                spacing: 12
                BrandLogo {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 96
                    Layout.preferredHeight: 96
                }
                Wordmark {
                    Layout.alignment: Qt.AlignHCenter
                    size: 26
                    primaryColor: "#1c1c1e"
                }
                Label {
                    objectName: "versionText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Version " + window.about.version
                    color: Qt.rgba(0, 0, 0, 0.55)
                }
                TextEdit {
                    objectName: "ffmpegVersions"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    readOnly: true
                    selectByMouse: true
                    wrapMode: Text.WordWrap
                    text: window.about.ffmpegVersions
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: Qt.rgba(0, 0, 0, 0.55)
                }
                Note {
                    horizontalAlignment: Text.AlignHCenter
                    text: "Decoding is done by FFmpeg (ffmpeg.org), licensed under the GNU "
                          + "LGPL/GPL. See the Acknowledgements file installed with Orvanto."
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
