pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects

// The blurred backdrop under a glass panel: the part of `backdrop` behind `panel`, blurred
// and clipped to the panel's rounded shape. Costly without a GPU; the panel loads it only
// where one renders.
Item {
    id: blurRoot
    required property Item backdrop
    required property Item panel
    property real radius: 0

    ShaderEffectSource {
        id: source
        anchors.fill: parent
        visible: false
        sourceItem: blurRoot.backdrop
        sourceRect: {
            const p = blurRoot.panel.mapToItem(blurRoot.backdrop, 0, 0);
            return Qt.rect(p.x, p.y, blurRoot.width, blurRoot.height);
        }
    }
    FastBlur {
        id: blurred
        anchors.fill: parent
        source: source
        radius: 40
        visible: false
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        radius: blurRoot.radius
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: blurred
        maskSource: mask
    }
}
