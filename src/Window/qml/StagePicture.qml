pragma ComponentBehavior: Bound
import QtQuick
import Orvanto.Window

// The video picture of the stage, turned by the stream's rotation and letterboxed on black
// (the video item draws the bars).
Item {
    id: picture
    required property PlayerController controller

    VideoItem {
        objectName: "videoItem"
        anchors.fill: parent
        controller: picture.controller
        videoRotation: {
            const v = picture.controller.activeVideo;
            return v !== undefined && v !== null && v.video !== undefined && v.video !== null
                    ? v.video.rotation : 0;
        }
    }
}
