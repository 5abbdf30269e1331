pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Orvanto.Window

Window {
    id: window
    required property QtObject controller
    width: 1100
    height: 680
    minimumWidth: 520
    minimumHeight: 320
    visible: true
    color: "black"
    title: "Orvanto"
}
