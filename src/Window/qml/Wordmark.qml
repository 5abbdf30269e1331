import QtQuick
import Orvanto.Window

// The product name in two runs: "Orv" in the text colour, "anto" in orange; heavy weight.
Text {
    id: wordmark
    property real size: 44
    property color primaryColor: "white"

    textFormat: Text.StyledText
    text: "<font color='" + primaryColor + "'>Orv</font><font color='" + Theme.orange + "'>anto</font>"
    font.pixelSize: size
    font.weight: Font.Black
    font.letterSpacing: -0.5

    Accessible.role: Accessible.Heading
    Accessible.name: "Orvanto"
}
