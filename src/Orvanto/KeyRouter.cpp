/*
 * Turns key presses sent to the player window into playback, volume, view and full-screen actions.
 * The application-wide filter passes each window-level press to handle(), which first rules out
 * the cases where the key belongs elsewhere, then matches special keys by code and the rest by
 * typed text. Returning true ends the event's journey; false lets Qt deliver it as usual. The
 * player, window and focus hooks are supplied from outside, and keys pass on while the player or
 * window is absent.
 */
#include "Orvanto/KeyRouter.h"

#include "Orvanto/PlayerController.h"
#include "Orvanto/Preferences.h"

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

namespace orvanto {
namespace {

// Shift+skip keys jump a minute.
constexpr double shiftSkipSeconds = 60;
// Arrow keys change the volume by this much; the menu items use 0.1.
constexpr double keyVolumeStep = 0.05;

// A text-editing control has the keyboard focus: it accepts input-method text.
bool focusIsTextEditing(QWindow* window) {
    // With no item focused, focusObject() returns the window itself, which does not count as a
    // text field.
    QObject* focus = window->focusObject();
    if (!focus || focus == window) {
        return false;
    }
    // The control answers the query in place; one that ignores it leaves the value unset, which
    // reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

KeyRouter::KeyRouter(PlayerController* player, QObject* parent)
    : QObject(parent), player_(player) {}

void KeyRouter::install() {
    if (installed_ || !QCoreApplication::instance()) {
        return;
    }
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
}

void KeyRouter::setWindow(QWindow* window) {
    window_ = window;
}

void KeyRouter::setFullScreenHooks(FullScreenHooks hooks) {
    fullScreen_ = std::move(hooks);
}

void KeyRouter::setFocusKeeper(FocusKeeper keeper) {
    focusKeeper_ = std::move(keeper);
}

bool KeyRouter::isFullScreen() const {
    // A missing hook counts as not being in full screen.
    return fullScreen_.isFullScreen && fullScreen_.isFullScreen();
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the window first and is then passed on to its items; looking at
    // the window's copy only examines each key once.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) {
        // isWindowType() is true only for QWindow objects, which is what makes the cast below
        // valid.
        return false;
    }
    return handle(*static_cast<QKeyEvent*>(event), static_cast<QWindow*>(watched));
}

bool KeyRouter::handle(const QKeyEvent& event, QWindow* window) {
    // Null once the controller has been destroyed, as the router does not own it.
    PlayerController* player = player_.data();
    if (!player) {
        return false;
    }
    QWindow* playerWindow = window_.data();
    if (!player->hasMedia() || !playerWindow) {
        return false;
    }
    if (window != playerWindow) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Shift is left out of this test because it selects the longer skip below.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    if (focusIsTextEditing(playerWindow)) {
        return false;
    }
    // Asked after the text-field test, and only about a real item: focus on the window itself
    // never holds a key back.
    if (focusKeeper_) {
        QObject* focus = playerWindow->focusObject();
        if (focus && focus != playerWindow && focusKeeper_(focus)) {
            return false;
        }
    }
    // Without Shift the preference applies, but never below one second: a stored 0 skips by 1,
    // while Shift skips by 60 whatever is stored.
    const double interval =
        (modifiers & Qt::ShiftModifier)
            ? shiftSkipSeconds
            : static_cast<double>(std::max<qint64>(Pref::integer(Pref::skipInterval), 1));
    // Runs before the key is matched, so a key that ends up unhandled still counts as activity.
    player->noteActivity();

    switch (event.key()) {
    case Qt::Key_Right:
        player->skip(interval);
        return true;
    case Qt::Key_Left:
        player->skip(-interval);
        return true;
    case Qt::Key_Up:
        player->changeVolume(keyVolumeStep);
        return true;
    case Qt::Key_Down:
        player->changeVolume(-keyVolumeStep);
        return true;
    case Qt::Key_Space:
        player->togglePlayPause();
        return true;
    case Qt::Key_Escape:
        // Outside full screen Escape is passed on, so that something else can use it.
        if (isFullScreen() && fullScreen_.toggle) {
            fullScreen_.toggle();
            return true;
        }
        return false;
    default:
        break;
    }

    // Letters and punctuation by the character the current layout produces.
    const QString text = event.text().toLower();
    // Lower-cased, so Caps Lock or Shift does not matter: Shift+J still matches "j" and goes back
    // 60 seconds.
    if (text == QLatin1String("m")) {
        player->toggleMute();
    } else if (text == QLatin1String("f")) {
        if (!fullScreen_.toggle) {
            return false;
        }
        fullScreen_.toggle();
    } else if (text == QLatin1String(".")) {
        player->stepFrame(true);
    } else if (text == QLatin1String(",")) {
        player->stepFrame(false);
    } else if (text == QLatin1String("j")) {
        player->skip(-interval);
    } else if (text == QLatin1String("k")) {
        player->togglePlayPause();
    } else if (text == QLatin1String("l")) {
        player->skip(interval);
    } else if (text == QLatin1String("]")) {
        player->changeRate(true);
    } else if (text == QLatin1String("[")) {
        player->changeRate(false);
    } else if (text == QLatin1String("i")) {
        player->setInfoVisible(!player->isInfoVisible());
    } else if (text == QLatin1String("s")) {
        player->setStatsVisible(!player->isStatsVisible());
    } else {
        // Also reached by keys that produce no text, such as a lone Shift.
        return false;
    }
    return true;
}

} // namespace orvanto
