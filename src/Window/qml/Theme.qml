pragma Singleton
import QtQuick

// The window's visual vocabulary: brand colours, gradient stops, text styles and the table of
// icon names. Constants only; nothing here changes after start-up.
QtObject {
    id: theme

    readonly property color orange: Qt.rgba(1.0, 0.353, 0.0, 1)
    readonly property color orangeBright: Qt.rgba(1.0, 0.5, 0.16, 1)
    readonly property color orangeDeep: Qt.rgba(0.86, 0.27, 0.0, 1)
    readonly property color graphite: Qt.rgba(0.07, 0.07, 0.08, 1)
    // Glass panel fills: translucent black, or opaque grey when transparency is reduced.
    readonly property color glassFill: Qt.rgba(0, 0, 0, 0.4)
    readonly property color glassOpaqueFill: Qt.rgba(0.11, 0.11, 0.11, 1)

    // Text styles, in pixels (one logical pixel per point).
    // Fixed widths of the stage's two panels (the stage lays them out side by side when they fit).
    readonly property int statsPanelWidth: 340
    readonly property int infoPanelWidth: 360

    readonly property QtObject textSize: QtObject {
        readonly property int largeTitle: 26
        readonly property int title: 22
        readonly property int title2: 17
        readonly property int title3: 15
        readonly property int headline: 13
        readonly property int body: 13
        readonly property int callout: 12
        readonly property int subheadline: 11
        readonly property int footnote: 10
        readonly property int caption: 10
        readonly property int caption2: 10
    }

    // Symbol names used by the views and the controller's toasts, mapped to glyphs of the
    // Material Icons font. Every name a view or a toast shows must be listed here.
    readonly property var symbols: ({
        "play.fill": "\ue037",
        "pause.fill": "\ue034",
        "play.circle": "\ue039",
        "play.circle.fill": "\ue038",
        "play.rectangle.fill": "\ue63a",
        "film": "\ue02c",
        "film.stack": "\ue04a",
        "music.note": "\ue405",
        "arrow.down.circle.fill": "\uf181",
        "xmark": "\ue5cd",
        "minus": "\ue15b",
        "plus": "\ue145",
        "checkmark.circle.fill": "\ue86c",
        "photo.on.rectangle": "\ue413",
        "exclamationmark.triangle.fill": "\ue002",
        "speaker.slash.fill": "\ue04f",
        "speaker.wave.1.fill": "\ue04e",
        "speaker.wave.2.fill": "\ue04d",
        "speaker.wave.3.fill": "\ue050",
        "gobackward": "\ue059",
        "goforward": "\ue056",
        "backward.end.fill": "\ue045",
        "forward.end.fill": "\ue044",
        "gauge.with.dots.needle.67percent": "\ue9e4",
        "captions.bubble": "\ue048",
        "captions.bubble.fill": "\ue01c",
        "info.circle": "\ue88f",
        "waveform.path.ecg": "\ue922",
        "waveform.path.ecg.rectangle": "\ue6e1",
        "arrow.up.left.and.arrow.down.right": "\ue5d0",
        "arrow.down.right.and.arrow.up.left": "\ue5d1",
        "rectangle.on.rectangle": "\ue8aa",
        "doc.on.doc": "\ue14d",
        "doc.on.doc.fill": "\ue14d",
        "clock.arrow.circlepath": "\ue889",
        "hifispeaker.2": "\ue32d",
        "folder": "\ue2c7",
        "cpu": "\ue322",
        "waveform": "\ue1b8",
        "doc": "\ue873",
        "square": "\ue3c6"
    })

    // The glyph of a symbol name; unknown names draw a neutral dot and say so once.
    function glyph(name: string): string {
        const g = symbols[name];
        if (g === undefined) {
            console.warn("Orvanto: no icon for symbol", name);
            return "\ue061";
        }
        return g;
    }

    readonly property FontLoader iconFont: FontLoader {
        source: "qrc:/orvanto/fonts/MaterialIcons-Regular.ttf"
    }
    // The family to draw icons with; the installed font's name when the bundled copy is absent.
    readonly property string iconFamily: iconFont.status === FontLoader.Ready ? iconFont.name
                                                                              : "Material Icons"
}
