import QtQuick

// A soft glow behind a rounded box the size of this item, drawn `glowRadius` px beyond its
// edges: `color` at `strength` under the box, fading out across its edge as a blur of the glow
// radius would (`spread`, 0…1, moves the fade outwards). Drawn by a shader of the module's own, so it needs no effects
// library.
Item {
    id: glow
    property color color: "white"
    property real strength: 1
    property real glowRadius: 8
    property real spread: 0
    // The corner radius of the glow's outer edge.
    property real cornerRadius: glowRadius

    ShaderEffect {
        anchors.fill: parent
        anchors.margins: -glow.glowRadius
        readonly property color color: Qt.rgba(glow.color.r, glow.color.g, glow.color.b, 1)
        readonly property real strength: glow.strength * glow.color.a
        readonly property size itemSize: Qt.size(width, height)
        readonly property real glowRadius: glow.glowRadius
        readonly property real cornerRadius: glow.cornerRadius
        readonly property real spread: glow.spread
        fragmentShader: "qrc:/orvanto/qml/shaders/softglow.frag.qsb"
    }
}
