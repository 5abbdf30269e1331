#pragma once
// A window with a video item on magenta (a letterbox the item failed to paint shows it) and a
// controller of its own, for the video item's tests under either scene graph.

#include "window/WindowTestSupport.h"

#include "Window/video/VideoItem.h"

#include "Orvanto/PlayerController.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace orvanto::test {

inline QByteArray sceneQml(int width, int height) {
    return QStringLiteral("import QtQuick\nimport Orvanto.Window\n"
                          "Window { width: %1; height: %2; visible: true; color: \"magenta\"\n"
                          "  VideoItem { objectName: \"video\"; anchors.fill: parent } }\n")
        .arg(width)
        .arg(height)
        .toUtf8();
}

class VideoScene {
public:
    VideoScene(int width, int height) : scene_(sceneQml(width, height)) {
        PlayerController::Options options;
        options.installKeyRouter = false;
        controller_ = std::make_unique<PlayerController>(std::move(options));
        item_ = scene_.find<VideoItem>(QStringLiteral("video"));
        if (item_) {
            item_->setController(controller_.get());
        }
    }
    ~VideoScene() {
        controller_->tearDown(false);
        waitUntil([&] { return controller_->runningJobs() == 0 && !controller_->hasEngine(); });
    }

    // Opens `path` and waits until it is open and the item follows its display layer.
    bool open(const QString& path) {
        if (!item_ || !scene_.exposed()) {
            return false;
        }
        controller_->open({QUrl::fromLocalFile(path)});
        return waitUntil([&] {
            return controller_->runningJobs() == 0 && controller_->hasMedia() &&
                   item_->displayLayer() != nullptr;
        });
    }
    // Grabs until `accept` likes the frame; the last grab either way.
    QImage grabWhen(const std::function<bool(const QImage&)>& accept, int timeoutMs = 20000) {
        QImage frame;
        waitUntil(
            [&] {
                frame = scene_.window()->grabWindow();
                return !frame.isNull() && accept(frame);
            },
            timeoutMs);
        return frame;
    }
    // Grabs once a picture covers the window's centre.
    QImage grabPicture() {
        return grabWhen([](const QImage& frame) {
            const QRgb centre = frame.pixel(frame.width() / 2, frame.height() / 2);
            return colourDistance(centre, qRgb(0, 0, 0)) > 8 &&
                   colourDistance(centre, qRgb(255, 0, 255)) > 8;
        });
    }

    int rotationOfActiveVideo() const {
        const auto video = controller_->activeVideo();
        return video && video->video ? video->video->rotation : 0;
    }

    PlayerController& controller() { return *controller_; }
    VideoItem& item() { return *item_; }
    QQuickWindow& window() { return *scene_.window(); }

private:
    QmlWindow scene_;
    std::unique_ptr<PlayerController> controller_;
    VideoItem* item_ = nullptr;
};

} // namespace orvanto::test
