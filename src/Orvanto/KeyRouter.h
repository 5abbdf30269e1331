#pragma once
// Single-key controls of the player window (space, arrows, J/K/L, M, F, I, S, …), taken
// ahead of normal dispatch by an event filter on the application object, without stealing
// keys from menus, text fields or other windows. It knows the player window and its full
// screen only through what the window's presenter gives it. Main thread only.

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class QKeyEvent;

namespace orvanto {

class PlayerController;

class KeyRouter : public QObject {
    Q_OBJECT
public:
    // What the router asks of the player window's presenter: F toggles full screen, and
    // Escape leaves it when the window is in full screen.
    struct FullScreenHooks {
        std::function<bool()> isFullScreen;
        std::function<void()> toggle;
    };
    // Answers true for a focus object that keeps its keys: the window's menus, popups,
    // dialogs, text fields, a control focused by Tab (which activate, adjust and hand the
    // focus back themselves).
    using FocusKeeper = std::function<bool(QObject* focusObject)>;

    explicit KeyRouter(PlayerController* player, QObject* parent = nullptr);

    // Installs the filter on the application object once; later calls do nothing.
    void install();
    // The player window; without one every key passes on.
    void setWindow(QWindow* window);
    QWindow* window() const { return window_.data(); }
    // Empty hooks: F and Escape pass on.
    void setFullScreenHooks(FullScreenHooks hooks);
    void setFocusKeeper(FocusKeeper keeper);
    // True when the key was handled (the event is then swallowed); false when it must go on
    // to the normal dispatch. `window` is the window the event was sent to.
    bool handle(const QKeyEvent& event, QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isFullScreen() const;

    QPointer<PlayerController> player_;
    QPointer<QWindow> window_;
    FullScreenHooks fullScreen_;
    FocusKeeper focusKeeper_;
    bool installed_ = false;
};

} // namespace orvanto
