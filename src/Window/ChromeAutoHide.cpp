/*
 * Decides when idle controls disappear, using one-shot callbacks on a replaceable clock. Most
 * setters store a changed value, signal it and call bump(), which shows the controls, advances the
 * activity counter and schedules a new callback. Old callbacks are never withdrawn from the clock;
 * the counter tells them apart when they fire.
 */
#include "ChromeAutoHide.h"

#include <algorithm>
#include <cmath>

namespace orvanto {

ChromeAutoHide::ChromeAutoHide(QObject* parent)
    : QObject(parent), clock_(std::make_shared<SystemClock>()) {
    restartTimer();
}

void ChromeAutoHide::setPlaying(bool playing) {
    if (playing_ == playing) {
        return;
    }
    playing_ = playing;
    emit playingChanged();
    bump();
}

void ChromeAutoHide::setPointerOverChrome(bool over) {
    if (pointerOverChrome_ == over) {
        return;
    }
    pointerOverChrome_ = over;
    emit pointerOverChromeChanged();
    bump();
}

void ChromeAutoHide::setInfoPanelOpen(bool open) {
    if (infoPanelOpen_ == open) {
        return;
    }
    infoPanelOpen_ = open;
    emit infoPanelOpenChanged();
    bump();
}

void ChromeAutoHide::setStatsVisible(bool visible) {
    if (statsVisible_ == visible) {
        return;
    }
    statsVisible_ = visible;
    emit statsVisibleChanged();
    bump();
}

void ChromeAutoHide::setActivityTick(int tick) {
    if (activityTick_ == tick) {
        return;
    }
    activityTick_ = tick;
    emit activityTickChanged();
    bump();
}

// Does not bump: the value is read when the pending timer fires. Turning it off leaves visible
// controls up until a later timer runs out.
void ChromeAutoHide::setScreenReaderRunning(bool running) {
    if (screenReaderRunning_ == running) {
        return;
    }
    screenReaderRunning_ = running;
    emit screenReaderRunningChanged();
}

void ChromeAutoHide::setHideDelay(double seconds) {
    if (hideDelay_ == seconds) {
        return;
    }
    // Applies from the next restart; a timer already scheduled keeps its old delay.
    hideDelay_ = seconds;
    emit hideDelayChanged();
}

void ChromeAutoHide::bump() {
    setControlsVisible(true);
    ++activity_;
    emit activityChanged();
    restartTimer();
}

void ChromeAutoHide::setClock(std::shared_ptr<Clock> clock) {
    clock_ = std::move(clock);
    // Outdates the callback still pending on the previous clock.
    ++activity_;
    emit activityChanged();
    restartTimer();
}

std::chrono::milliseconds ChromeAutoHide::effectiveDelay() const {
    // NaN and infinity become 1 second, and the upper bound of one day keeps the conversion in
    // range. For example, 2.5 gives 2500 ms and 0.2 gives 1000 ms.
    const double seconds = std::isfinite(hideDelay_) ? std::clamp(hideDelay_, 1.0, 86400.0) : 1.0;
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

void ChromeAutoHide::restartTimer() {
    // A timer whose activity value is no longer current was cancelled: it does nothing.
    const int activity = activity_;
    clock_->schedule(effectiveDelay(), this, [this, activity] { timerFired(activity); });
}

void ChromeAutoHide::timerFired(int activity) {
    // If a timer was scheduled at activity 4 and a bump has since made it 5, the older callback
    // stops here.
    if (activity != activity_) {
        return;
    }
    if (playing_ && !pointerOverChrome_ && !infoPanelOpen_ && !screenReaderRunning_) {
        setControlsVisible(false);
    }
}

void ChromeAutoHide::setControlsVisible(bool visible) {
    if (controlsVisible_ == visible) {
        return;
    }
    controlsVisible_ = visible;
    emit controlsVisibleChanged();
}

} // namespace orvanto
