/*
 * Turns the controller's state into one yes or no for the inhibitor. Three signals lead to the
 * same update(), which reads the current snapshot and active video afresh, so their order does not
 * matter and repeats with the same result change nothing.
 */
#include "Window/desktop/ScreenSaverPolicy.h"

#include "Window/desktop/ScreenSaverInhibitor.h"

#include "Orvanto/PlayerController.h"

#include <QCoreApplication>

namespace orvanto {

ScreenSaverPolicy::ScreenSaverPolicy(const PlayerController& controller,
                                     ScreenSaverInhibitor& inhibitor, QObject* parent)
    : QObject(parent), controller_(controller), inhibitor_(&inhibitor) {
    connect(&controller, &PlayerController::snapshotChanged, this, &ScreenSaverPolicy::update);
    connect(&controller, &PlayerController::activeVideoChanged, this, &ScreenSaverPolicy::update);
    connect(&controller, &PlayerController::mediaChanged, this, &ScreenSaverPolicy::update);
    if (auto* application = QCoreApplication::instance()) {
        // Releases while the application object still exists, ahead of the inhibitor's own
        // destructor.
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (inhibitor_) {
                inhibitor_->releaseBeforeExit();
            }
        });
    }
    // Applies the state the controller already has, for which no signal may follow.
    update();
}

bool ScreenSaverPolicy::wantsInhibit(const PlaybackSnapshot& snapshot, bool hasVideo) {
    return hasVideo && snapshot.phase.is(PlaybackPhase::Kind::playing);
}

void ScreenSaverPolicy::update() {
    if (!inhibitor_) {
        return;
    }
    inhibitor_->setInhibited(
        wantsInhibit(controller_.snapshot(), controller_.activeVideo().has_value()));
}

} // namespace orvanto
