#pragma once
// The player window's geometry and modes: fitting the window to the video after each open,
// resizing it to actual, double or screen-filling size, keeping the content's aspect ratio
// while the user resizes, full screen and floating above other windows. It drives the one
// window it is given and follows the controller's media; the controller knows nothing of
// the window. It also tells the controller's key router which window is the player's and
// how to toggle full screen (F, and Escape in full screen). Main thread only.

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvanto {

class AspectRatioKeeper;
class PlayerController;
class Preferences;

class WindowPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes the one presenter of its controller.")
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    // Follows the window's own state changes too (the window manager, a double click).
    Q_PROPERTY(bool isFullScreen READ isFullScreen NOTIFY isFullScreenChanged)
    // Kept above other windows; the state holds before a window exists and is applied to it.
    Q_PROPERTY(bool isFloating READ isFloating NOTIFY isFloatingChanged)

public:
    // Both must outlive the presenter (the composition root owns all three).
    WindowPresenter(PlayerController* controller, Preferences* preferences,
                    QObject* parent = nullptr);
    ~WindowPresenter() override;

    QWindow* window() const { return window_.data(); }
    void setWindow(QWindow* window);
    bool isFullScreen() const { return isFullScreen_; }
    bool isFloating() const { return isFloating_; }

    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void toggleFloating();
    // Holds the content to the active video's shape and, when the "resize window to video"
    // preference is on and the window is not in full screen, sizes it to the video at the
    // largest scale up to 1 that takes at most three quarters of the visible screen area.
    Q_INVOKABLE void fitWindowToVideo();
    // The video at `scale` (1 actual size, 2 double size), never beyond the visible screen
    // area nor below the minimum content size; nothing in full screen.
    Q_INVOKABLE void resizeVideo(double scale);
    // The video filling the visible screen area in one direction.
    Q_INVOKABLE void fitVideoToScreen();
    // Shows the window, brings it to the front and asks for the keyboard focus.
    Q_INVOKABLE void raise();

    // The content aspect ratio the window is held to; absent when unconstrained.
    std::optional<QSizeF> contentAspect() const;

signals:
    void windowChanged();
    void isFullScreenChanged();
    void isFloatingChanged();

private:
    void resize(std::optional<double> scale);
    void followWindowState();
    void activeVideoChanged();

    QPointer<PlayerController> controller_;
    QPointer<Preferences> preferences_;
    QPointer<QWindow> window_;
    AspectRatioKeeper* aspectKeeper_ = nullptr;
    QMetaObject::Connection stateConnection_;
    bool isFullScreen_ = false;
    bool isFloating_ = false;
};

} // namespace orvanto
