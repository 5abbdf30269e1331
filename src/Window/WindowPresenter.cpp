/*
 * Turns the controller's signals and the user's commands into geometry and state changes of one
 * window. A newly opened video goes through fitWindowToVideo, which hands its shape to the aspect
 * keeper and, if the preference allows, passes a scale on to resize; the manual size commands
 * enter resize directly. The full-screen flag is a copy of the window's own state, refreshed by
 * followWindowState. Window and controller are held through guarded pointers, which is why methods
 * test them before use.
 */
#include "Window/WindowPresenter.h"

#include "Orvanto/KeyRouter.h"
#include "Orvanto/PlayerController.h"
#include "Orvanto/PreferencesObject.h"
#include "Orvanto/WindowSizing.h"

#include <QGuiApplication>
#include <QScreen>

namespace orvanto {

namespace {

// The fallback can itself be null when no screen is connected, so both callers test the result.
QScreen* screenOf(QWindow* window) {
    if (QScreen* screen = window->screen()) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

WindowPresenter::WindowPresenter(PlayerController* controller, Preferences* preferences,
                                 QObject* parent)
    : QObject(parent), controller_(controller), preferences_(preferences),
      aspectKeeper_(new AspectRatioKeeper(this)) {
    connect(controller, &PlayerController::videoOpened, this, &WindowPresenter::fitWindowToVideo);
    connect(controller, &PlayerController::activeVideoChanged, this,
            &WindowPresenter::activeVideoChanged);
    // The hooks are stored outside this object, so they capture a guarded pointer, which reads
    // null once the presenter is destroyed: the query then answers false and the toggle does
    // nothing.
    QPointer<WindowPresenter> self(this);
    controller->keyRouter()->setFullScreenHooks(
        KeyRouter::FullScreenHooks{[self] { return self && self->isFullScreen(); },
                                   [self] {
                                       if (self) {
                                           self->toggleFullScreen();
                                       }
                                   }});
}

WindowPresenter::~WindowPresenter() {
    // A null controller_ means the controller was destroyed first, and then there is no router
    // left to detach from.
    if (controller_) {
        controller_->keyRouter()->setFullScreenHooks({});
        controller_->keyRouter()->setWindow(nullptr);
    }
}

void WindowPresenter::setWindow(QWindow* window) {
    if (window_ == window) {
        return;
    }
    // Without this, state changes of the previous window would still reach followWindowState after
    // it was replaced.
    disconnect(stateConnection_);
    window_ = window;
    aspectKeeper_->setWindow(window);
    if (controller_) {
        controller_->keyRouter()->setWindow(window);
    }
    if (window) {
        stateConnection_ = connect(window, &QWindow::windowStateChanged, this,
                                   &WindowPresenter::followWindowState);
        window->setFlag(Qt::WindowStaysOnTopHint, isFloating_);
    }
    emit windowChanged();
    // The new window may be in another state than the old one, and a null window counts as not
    // full screen, so the copied flag is worked out again.
    followWindowState();
    // A file that opened before the window existed gets the fit it missed.
    if (window && controller_ && controller_->activeVideo()) {
        fitWindowToVideo();
    }
}

void WindowPresenter::followWindowState() {
    const bool fullScreen = window_ && (window_->windowStates() & Qt::WindowFullScreen);
    // The comparison lets the window's signal and toggleFullScreen both lead here for one change
    // while observers are notified once.
    if (isFullScreen_ != fullScreen) {
        isFullScreen_ = fullScreen;
        emit isFullScreenChanged();
    }
}

void WindowPresenter::toggleFullScreen() {
    if (!window_) {
        return;
    }
    const Qt::WindowStates states = window_->windowStates();
    // Only the full-screen bit is flipped, so a maximized window keeps its maximized bit through
    // the round trip.
    window_->setWindowStates(states & Qt::WindowFullScreen ? states & ~Qt::WindowFullScreen
                                                           : states | Qt::WindowFullScreen);
    // Some platforms report the change later or not at all; the window's state is the truth.
    followWindowState();
}

void WindowPresenter::toggleFloating() {
    isFloating_ = !isFloating_;
    emit isFloatingChanged();
    if (window_) {
        window_->setFlag(Qt::WindowStaysOnTopHint, isFloating_);
    }
}

void WindowPresenter::fitWindowToVideo() {
    QWindow* window = window_.data();
    if (!window || !controller_) {
        return;
    }
    const auto video = controller_->activeVideo();
    const std::optional<QSizeF> size = video ? WindowSizing::displaySize(*video) : std::nullopt;
    if (!size) {
        return;
    }
    // Always, so that resizing by hand keeps the picture's shape.
    aspectKeeper_->setAspect(size);
    if (!preferences_ || !preferences_->resizeWindowToVideo() || isFullScreen()) {
        return;
    }
    if (QScreen* screen = screenOf(window)) {
        resize(WindowSizing::automaticFitScale(*size, screen->availableGeometry()));
    }
}

void WindowPresenter::resizeVideo(double scale) {
    resize(scale);
}

void WindowPresenter::fitVideoToScreen() {
    resize(std::nullopt);
}

// An absent scale asks for the screen-filling size. The active video is read again here because
// the manual commands arrive without passing through fitWindowToVideo.
void WindowPresenter::resize(std::optional<double> scale) {
    QWindow* window = window_.data();
    if (!window || !controller_ || isFullScreen()) {
        return;
    }
    const auto video = controller_->activeVideo();
    const std::optional<QSizeF> size = video ? WindowSizing::displaySize(*video) : std::nullopt;
    QScreen* screen = screenOf(window);
    if (!size || !screen) {
        return;
    }
    const QMarginsF margins = window->frameMargins().toMarginsF();
    const QRectF frame = WindowSizing::videoFrame(*size, scale, screen->availableGeometry(),
                                                  window->frameGeometry(), margins);
    aspectKeeper_->setAspect(size);
    // videoFrame gives the outer frame, while the window's geometry excludes its decorations. With
    // margins of 1 at the left, right and bottom and 30 at the top, a frame of 1282 by 751 leaves
    // 1280 by 720 for the content.
    aspectKeeper_->applyGeometry(frame.marginsRemoved(margins).toRect());
}

void WindowPresenter::raise() {
    if (!window_) {
        return;
    }
    // Clearing just the minimized bit lets a window that was maximized or in full screen come back
    // that way.
    if (window_->windowStates() & Qt::WindowMinimized) {
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
    }
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void WindowPresenter::activeVideoChanged() {
    // Closing the file, or opening one without video, lifts the constraint; a new video's
    // shape is set when it has opened.
    if (!controller_ || !controller_->activeVideo()) {
        aspectKeeper_->setAspect(std::nullopt);
    }
}

std::optional<QSizeF> WindowPresenter::contentAspect() const {
    return aspectKeeper_->aspect();
}

} // namespace orvanto
