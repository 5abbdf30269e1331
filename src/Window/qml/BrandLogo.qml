pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// The application's logo, fitted into its frame keeping its aspect; the orange play symbol
// where the logo image cannot be drawn.
Item {
    id: logo
    Accessible.ignored: true

    Image {
        id: image
        anchors.fill: parent
        visible: BrandAssets.logoSource.toString() !== "" && status === Image.Ready
        source: BrandAssets.logoSource
        sourceSize: Qt.size(Math.max(1, logo.width) * 2, Math.max(1, logo.height) * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    Icon {
        anchors.centerIn: parent
        visible: !image.visible
        name: "play.circle.fill"
        size: Math.min(logo.width, logo.height) / 1.25
        color: Theme.orange
    }
}
