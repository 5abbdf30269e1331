#include "Orvanto/Preferences.h"

#include <QHash>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvanto {
namespace {

// Process-wide registered defaults, like the platform's registration domain. Written once
// by registerDefaults() on the main thread, read there afterwards.
QHash<QString, QVariant>& registeredDefaults() {
    static QHash<QString, QVariant> defaults;
    return defaults;
}

// One store for the process: QSettings writes its changes to disk from the event loop and at
// exit, so a volume slider's stream of writes costs no disk write each.
QSettings& store() {
    static QSettings settings(QStringLiteral("Orvanto"), QStringLiteral("Orvanto"));
    return settings;
}

// QSettings' INI backend returns numbers and booleans written earlier as text; convert
// both representations alike.
std::optional<double> asNumber(const QVariant& value) {
    if (!value.isValid()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? 1.0 : 0.0;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && std::isfinite(number)) {
        return number;
    }
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes")) {
        return 1.0;
    }
    if (text == QLatin1String("false") || text == QLatin1String("no")) {
        return 0.0;
    }
    return std::nullopt;
}

} // namespace

void Pref::registerDefaults() {
    auto& defaults = registeredDefaults();
    defaults.insert(resumePlayback, true);
    defaults.insert(skipInterval, 10);
    defaults.insert(autoAdvance, true);
    defaults.insert(hardwareDecoding, true);
    defaults.insert(controlsHideDelay, 2.5);
    defaults.insert(subtitleScale, 1.0);
    defaults.insert(showRemainingTime, false);
    defaults.insert(volume, 0.8);
    defaults.insert(muted, false);
    defaults.insert(resizeWindowToVideo, true);
}

QVariant Pref::value(const QString& key) {
    const QVariant stored = store().value(key);
    if (stored.isValid()) {
        return stored;
    }
    return registeredDefaults().value(key);
}

bool Pref::boolean(const QString& key) {
    const auto number = asNumber(value(key));
    return number && *number != 0.0;
}

qint64 Pref::integer(const QString& key) {
    const auto number = asNumber(value(key));
    if (!number) {
        return 0;
    }
    constexpr double limit = 9.0e18;
    return static_cast<qint64>(std::clamp(std::trunc(*number), -limit, limit));
}

double Pref::number(const QString& key) {
    return asNumber(value(key)).value_or(0.0);
}

namespace {

// Values read back from the INI store are text; compare numbers as numbers and everything
// else as text.
bool sameValue(const QVariant& a, const QVariant& b) {
    const auto x = asNumber(a);
    const auto y = asNumber(b);
    if (x && y) {
        return *x == *y;
    }
    return a.isValid() == b.isValid() && a.toString() == b.toString();
}

} // namespace

void Pref::set(const QString& key, const QVariant& value) {
    const QVariant before = Pref::value(key);
    store().setValue(key, value);
    if (!sameValue(before, Pref::value(key))) {
        emit notifier().changed(key);
    }
}

void Pref::remove(const QString& key) {
    const QVariant before = Pref::value(key);
    store().remove(key);
    if (!sameValue(before, Pref::value(key))) {
        emit notifier().changed(key);
    }
}

PrefNotifier& Pref::notifier() {
    static PrefNotifier notifier;
    return notifier;
}

} // namespace orvanto
