import QtQuick
import Orvanto.Window

// A translucent panel behind floating controls: black at 0.4 (opaque grey 0.11 with Reduce
// Transparency) under the content, and a hairline border drawn inside the edge over it
// (white 0.7 at 1.5 px with Increase Contrast, white 0.1 at 0.75 px otherwise). A live blur
// of `backdrop` is drawn only when `blur` is set, which the window does only where a
// hardware GPU renders. Adds no padding.
Item {
    id: glass
    property real radius: 0
    property bool capsule: false
    property bool reduceTransparency: false
    property bool increaseContrast: false
    property bool blur: false
    property Item backdrop: null
    default property alias content: contentHolder.data

    readonly property real effectiveRadius: capsule ? height / 2 : radius

    // Made from its file, not an inline component, so that the effects library the blur needs
    // loads only where a panel blurs, not with every panel (the first frame waits for none).
    Loader {
        id: blurLoader
        anchors.fill: parent
        active: glass.blur && !glass.reduceTransparency && glass.backdrop !== null
        function load() {
            if (active)
                setSource(Qt.resolvedUrl("GlassBlur.qml"), {
                    backdrop: glass.backdrop,
                    panel: glass,
                    radius: glass.effectiveRadius
                });
        }
        onActiveChanged: load()
        Component.onCompleted: load()
    }
    Binding {
        target: blurLoader.item
        when: blurLoader.item !== null
        property: "radius"
        value: glass.effectiveRadius
    }
    Binding {
        target: blurLoader.item
        when: blurLoader.item !== null
        property: "backdrop"
        value: glass.backdrop
    }
    Rectangle {
        objectName: "glassFill"
        anchors.fill: parent
        radius: glass.effectiveRadius
        color: glass.reduceTransparency ? Theme.glassOpaqueFill : Theme.glassFill
    }
    Item {
        id: contentHolder
        anchors.fill: parent
    }
    Rectangle {
        objectName: "glassBorder"
        anchors.fill: parent
        radius: glass.effectiveRadius
        color: "transparent"
        border.width: glass.increaseContrast ? 1.5 : 0.75
        border.color: glass.increaseContrast ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(1, 1, 1, 0.1)
    }
}
