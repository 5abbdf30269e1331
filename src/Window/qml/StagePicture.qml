pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// The video picture of the stage, letterboxed on black.
Rectangle {
    id: picture
    required property PlayerController controller
    color: "black"
}
