/*
 * Exposes stored preferences as notifying properties without holding a copy of their values.
 * Getters read through the typed functions of Pref, and setters only write through Pref::set(). A
 * change comes back through Pref's shared notifier to keyChanged(), which looks the key up in a
 * table and emits the matching signal, so a setter emits nothing itself and writing an equal value
 * stays silent.
 */
#include "Orvanto/PreferencesObject.h"

#include "Orvanto/Preferences.h"

#include <algorithm>
#include <limits>

namespace orvanto {
namespace {

using Signal = void (Preferences::*)();

struct Row {
    // Bound to Pref's static string rather than copied; that string lives as long as the process.
    const QString& key;
    Signal changed;
};

// Each key with the signal of its property.
const Row rows[] = {
    {Pref::subtitleScale, &Preferences::subtitleScaleChanged},
    {Pref::controlsHideDelay, &Preferences::controlsHideDelayChanged},
    {Pref::showRemainingTime, &Preferences::showRemainingTimeChanged},
    {Pref::skipInterval, &Preferences::skipIntervalChanged},
    {Pref::resizeWindowToVideo, &Preferences::resizeWindowToVideoChanged},
    {Pref::resumePlayback, &Preferences::resumePlaybackChanged},
    {Pref::autoAdvance, &Preferences::autoAdvanceChanged},
    {Pref::hardwareDecoding, &Preferences::hardwareDecodingChanged},
};

} // namespace

Preferences::Preferences(QObject* parent) : QObject(parent) {
    // Precedes any read through this object, so absent keys already have their defaults. Repeating
    // it for a second object just inserts the same values again.
    Pref::registerDefaults();
    connect(&Pref::notifier(), &PrefNotifier::changed, this, &Preferences::keyChanged);
}

void Preferences::keyChanged(const QString& key) {
    // A key without a row, such as Pref::volume or Pref::muted, falls through and emits nothing.
    for (const Row& row : rows) {
        if (row.key == key) {
            emit(this->*row.changed)();
            return;
        }
    }
}

double Preferences::subtitleScale() const {
    return Pref::number(Pref::subtitleScale);
}

double Preferences::controlsHideDelay() const {
    return Pref::number(Pref::controlsHideDelay);
}

bool Preferences::showRemainingTime() const {
    return Pref::boolean(Pref::showRemainingTime);
}

int Preferences::skipInterval() const {
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    constexpr qint64 highest = std::numeric_limits<int>::max();
    // Pref::integer() can return values far outside int, so the range is limited before the cast:
    // a stored 3000000000 reads as 2147483647. Zero and negative values pass unchanged.
    return static_cast<int>(std::clamp(Pref::integer(Pref::skipInterval), lowest, highest));
}

bool Preferences::resizeWindowToVideo() const {
    return Pref::boolean(Pref::resizeWindowToVideo);
}

bool Preferences::resumePlayback() const {
    return Pref::boolean(Pref::resumePlayback);
}

bool Preferences::autoAdvance() const {
    return Pref::boolean(Pref::autoAdvance);
}

bool Preferences::hardwareDecoding() const {
    return Pref::boolean(Pref::hardwareDecoding);
}

void Preferences::setSubtitleScale(double scale) {
    // The change signal is emitted before this returns, because the notifier calls keyChanged()
    // directly on the same thread.
    Pref::set(Pref::subtitleScale, scale);
}

void Preferences::setControlsHideDelay(double seconds) {
    Pref::set(Pref::controlsHideDelay, seconds);
}

void Preferences::setShowRemainingTime(bool show) {
    Pref::set(Pref::showRemainingTime, show);
}

void Preferences::setSkipInterval(int seconds) {
    Pref::set(Pref::skipInterval, seconds);
}

void Preferences::setResizeWindowToVideo(bool resize) {
    Pref::set(Pref::resizeWindowToVideo, resize);
}

void Preferences::setResumePlayback(bool resume) {
    Pref::set(Pref::resumePlayback, resume);
}

void Preferences::setAutoAdvance(bool advance) {
    Pref::set(Pref::autoAdvance, advance);
}

void Preferences::setHardwareDecoding(bool preferHardware) {
    Pref::set(Pref::hardwareDecoding, preferHardware);
}

} // namespace orvanto
