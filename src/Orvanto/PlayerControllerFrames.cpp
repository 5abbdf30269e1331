// Frame export, window sizing, floating and full screen.

#include "Orvanto/PlayerController.h"

#include "Orvanto/CompletionAwaiter.h"
#include "Orvanto/ControllerJobs.h"
#include "Orvanto/Preferences.h"
#include "Orvanto/WindowSizing.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>

namespace orvanto {

namespace {

QScreen* screenOf(QWindow* window) {
    if (QScreen* screen = window->screen()) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

void PlayerController::saveFrame() {
    if (!engine_) {
        return;
    }
    // File names must not contain colons.
    QString time = toQString(MediaFormatting::timecode(snapshot_.time, true));
    time.replace(QLatin1Char(':'), QLatin1Char('.'));
    exportFrame(engine_, title() + QLatin1Char(' ') + time, false);
}

void PlayerController::copyFrame() {
    if (engine_) {
        exportFrame(engine_, QString(), true);
    }
}

QCoro::Task<> PlayerController::exportFrame(std::shared_ptr<PlaybackEngine> engine,
                                            QString suggestedName, bool copy) {
    JobScope job(this);
    std::optional<std::vector<std::uint8_t>> png;
    try {
        png = co_await engine->currentFramePNG();
    } catch (...) {
    }
    if (!job) {
        co_return;
    }
    if (!png || png->empty()) {
        options_.services.beeper->beep();
        co_return;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(png->data()),
                           static_cast<qsizetype>(png->size()));
    if (copy) {
        options_.services.clipboard->setPng(bytes);
        showToast(QStringLiteral("photo.on.rectangle"), QStringLiteral("Frame copied"));
        co_return;
    }

    const std::optional<QString> destination =
        options_.services.panels->chooseFrameDestination(suggestedName + QStringLiteral(".png"));
    if (!destination || destination->isEmpty()) {
        co_return;
    }
    // Written whole or not at all.
    QSaveFile file(*destination);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (written) {
        showToast(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Frame saved"));
    } else {
        setAlert(PlayerAlert(QStringLiteral("The frame couldn’t be saved."), file.errorString()));
    }
}

void PlayerController::fitWindowToVideo() {
    QWindow* window = window_.data();
    const auto video = activeVideo();
    if (!window || !video) {
        return;
    }
    const std::optional<QSizeF> size = WindowSizing::displaySize(*video);
    if (!size) {
        return;
    }
    // Always, so that resizing by hand keeps the picture's shape.
    constrainAspect(size);
    if (!Pref::boolean(Pref::resizeWindowToVideo) || isFullScreen()) {
        return;
    }
    if (QScreen* screen = screenOf(window)) {
        resizeVideo(WindowSizing::automaticFitScale(*size, screen->availableGeometry()));
    }
}

void PlayerController::resizeVideo(std::optional<double> scale) {
    QWindow* window = window_.data();
    const auto video = activeVideo();
    if (!window || !video || isFullScreen()) {
        return;
    }
    const std::optional<QSizeF> size = WindowSizing::displaySize(*video);
    QScreen* screen = screenOf(window);
    if (!size || !screen) {
        return;
    }
    const QMarginsF margins = window->frameMargins().toMarginsF();
    const QRectF frame = WindowSizing::videoFrame(*size, scale, screen->availableGeometry(),
                                                  window->frameGeometry(), margins);
    constrainAspect(size);
    aspectKeeper_->applyGeometry(frame.marginsRemoved(margins).toRect());
}

void PlayerController::toggleFloating() {
    setFloating(!isFloating_);
    if (window_) {
        window_->setFlag(Qt::WindowStaysOnTopHint, isFloating_);
    }
}

bool PlayerController::isFullScreen() const {
    return window_ && (window_->windowStates() & Qt::WindowFullScreen);
}

void PlayerController::toggleFullScreen() {
    if (!window_) {
        return;
    }
    const Qt::WindowStates states = window_->windowStates();
    window_->setWindowStates(states & Qt::WindowFullScreen ? states & ~Qt::WindowFullScreen
                                                           : states | Qt::WindowFullScreen);
}

void PlayerController::constrainAspect(std::optional<QSizeF> aspect) {
    aspectKeeper_->setAspect(aspect);
}

std::optional<QSizeF> PlayerController::contentAspect() const {
    return aspectKeeper_->aspect();
}

} // namespace orvanto
