#pragma once
// The user's ten preferences, kept in QSettings (organisation and application "Orvanto").
// Values are read when needed, never cached: a change takes effect the next time a reader
// looks. QSettings has no defaults layer, so registerDefaults() fills an in-memory map that
// a read consults only when the key is absent from the store; defaults are never written.
// Main thread only.

#include <QObject>
#include <QString>
#include <QVariant>

namespace orvanto {

// Tells observers that a key's value changed through Pref::set() or Pref::remove(), so that
// views bound to a preference follow writes made by anyone. Holds no state.
class PrefNotifier : public QObject {
    Q_OBJECT
signals:
    void changed(const QString& key);
};

class Pref {
public:
    // Keys, as stored.
    static inline const QString resumePlayback = QStringLiteral("resumePlayback");
    static inline const QString skipInterval = QStringLiteral("skipInterval");
    static inline const QString autoAdvance = QStringLiteral("autoAdvance");
    static inline const QString hardwareDecoding = QStringLiteral("hardwareDecoding");
    static inline const QString controlsHideDelay = QStringLiteral("controlsHideDelay");
    static inline const QString subtitleScale = QStringLiteral("subtitleScale");
    static inline const QString showRemainingTime = QStringLiteral("showRemainingTime");
    static inline const QString volume = QStringLiteral("volume");
    static inline const QString muted = QStringLiteral("muted");
    static inline const QString resizeWindowToVideo = QStringLiteral("resizeWindowToVideo");

    // Registers the defaults of all ten keys (in memory only). Idempotent.
    static void registerDefaults();

    // The stored value, else the registered default, else an invalid QVariant.
    static QVariant value(const QString& key);
    // Typed reads; an absent key without default or an unconvertible value reads as
    // false / 0 / 0.0. integer() truncates a stored fractional number toward zero.
    static bool boolean(const QString& key);
    static qint64 integer(const QString& key);
    static double number(const QString& key);

    // Both notify through notifier() when the value read afterwards differs.
    static void set(const QString& key, const QVariant& value);
    // Removes the stored value, so the registered default shows again.
    static void remove(const QString& key);

    // The process's one change notifier.
    static PrefNotifier& notifier();
};

} // namespace orvanto
