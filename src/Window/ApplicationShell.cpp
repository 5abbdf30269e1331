/*
 * Runs an orderly shutdown: requestQuit() starts a coroutine that awaits the controller's teardown
 * and then calls quitNow(). A second request reaches quitNow() first, and quitSent_ then keeps the
 * finishing coroutine from calling the quit function again.
 */
#include "ApplicationShell.h"

#include "Orvanto/PlayerController.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

namespace orvanto {
namespace {

// Waits for the teardown, then quits; the shell may be gone by then.
QCoro::Task<> tearDownThenQuit(QPointer<PlayerController> controller,
                               QPointer<ApplicationShell> shell, std::function<void()> quit) {
    // Without a controller there is nothing to await, and the coroutine runs straight through to
    // the quit check.
    if (controller) {
        co_await controller->tearDown(false);
    }
    // The quit callback holds a raw pointer to the shell, so the shell must be checked before
    // calling it.
    if (shell && shell->isTerminating()) {
        quit();
    }
}

} // namespace

ApplicationShell::ApplicationShell(PlayerController* controller, std::function<void()> quit,
                                   QObject* parent)
    : QObject(parent), controller_(controller), quit_(std::move(quit)) {
    if (!quit_) {
        quit_ = [] {
            QCoreApplication::quit();
        };
    }
}

void ApplicationShell::requestQuit() {
    if (isTerminating_) {
        quitNow();
        return;
    }
    // Set before the coroutine starts, because that may reach its isTerminating() check without
    // suspending.
    isTerminating_ = true;
    emit isTerminatingChanged();
    tearDownThenQuit(controller_, this, [this] { quitNow(); });
}

void ApplicationShell::quitNow() {
    if (quitSent_) {
        return;
    }
    quitSent_ = true;
    quit_();
}

} // namespace orvanto
