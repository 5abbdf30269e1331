pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A radial gradient filling the item: `innerColor` at `innerRadius` px from the centre
// (`centerX`, `centerY` in px) to `outerColor` at `outerRadius` px.
Shape {
    id: glow
    property real centerX: width / 2
    property real centerY: height / 2
    property real innerRadius: 0
    property real outerRadius: 300
    property color innerColor: "white"
    property color outerColor: "transparent"

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: RadialGradient {
            centerX: glow.centerX
            centerY: glow.centerY
            centerRadius: glow.outerRadius
            focalX: glow.centerX
            focalY: glow.centerY
            focalRadius: glow.innerRadius
            GradientStop { position: 0; color: glow.innerColor }
            GradientStop { position: 1; color: glow.outerColor }
        }
        startX: 0
        startY: 0
        PathLine { x: glow.width; y: 0 }
        PathLine { x: glow.width; y: glow.height }
        PathLine { x: 0; y: glow.height }
        PathLine { x: 0; y: 0 }
    }
}
