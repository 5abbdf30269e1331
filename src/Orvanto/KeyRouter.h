#pragma once
// Single-key controls of the player window (space, arrows, J/K/L, M, F, I, S, …), taken
// ahead of normal dispatch by an event filter on the application object, without stealing
// keys from menus, text fields or other windows. Main thread only.

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWindow;

namespace orvanto {

class PlayerController;

class KeyRouter : public QObject {
    Q_OBJECT
public:
    explicit KeyRouter(PlayerController* player, QObject* parent = nullptr);

    // Installs the filter on the application object once; later calls do nothing.
    void install();
    // True when the key was handled (the event is then swallowed); false when it must go on
    // to the normal dispatch. `window` is the window the event was sent to.
    bool handle(const QKeyEvent& event, QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<PlayerController> player_;
    bool installed_ = false;
};

} // namespace orvanto
