#pragma once
// The short texts of times, rates, sizes, channel counts and dates for the views, callable
// from QML: thin wrappers of PlaybackCore's MediaFormatting, plus relative dates ("yesterday",
// "3 hours ago") through ICU. Numbers from QML arrive as doubles; values that are not finite
// read as 0. Stateless apart from the clock that says what "now" is. Main thread only (the
// functions below it are pure and may be called from any thread).

#include "Orvanto/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <string_view>

namespace orvanto {

class Formatter : public QObject {
    Q_OBJECT
public:
    // `clock` says what "now" is for relative dates; null: the system clock.
    explicit Formatter(std::shared_ptr<const Clock> clock = nullptr, QObject* parent = nullptr);

    // "5:07", or "1:05:07" from one hour on or when `forceHours`.
    Q_INVOKABLE QString timecode(double seconds, bool forceHours = false) const;
    // "1×", "0.5×".
    Q_INVOKABLE QString rate(double rate) const;
    // "640 b/s", "128 kb/s", "4.5 Mb/s".
    Q_INVOKABLE QString bitRate(double bitsPerSecond) const;
    // "734 KB", "1.47 GB" (decimal units).
    Q_INVOKABLE QString fileSize(double bytes) const;
    // "mono", "stereo", "5.1", "7.1", "3 ch".
    Q_INVOKABLE QString channelSummary(int channels) const;
    // "1 hour, 2 minutes, 5 seconds", in the user's locale.
    Q_INVOKABLE QString spokenDuration(double seconds) const;
    // How long ago `date` was, in words, in the user's locale; empty for an invalid date.
    Q_INVOKABLE QString relativeDate(const QDateTime& date) const;
    // "23.976 fps".
    Q_INVOKABLE QString frameRate(double fps) const;
    // "44.1 kHz".
    Q_INVOKABLE QString sampleRate(int hz) const;
    // "H.264" for "h264".
    Q_INVOKABLE QString codecDisplayName(const QString& codecName) const;
    // "English" for "eng".
    Q_INVOKABLE QString languageDisplayName(const QString& code) const;

    // `date` against `now` in the locale with the given ICU id ("en", "de_DE", …): the
    // largest whole unit of the distance (years, months, weeks, days, hours, minutes,
    // seconds) with the locale's names where it has them ("yesterday", "last week", "now").
    static QString relativeDate(const QDateTime& date, const QDateTime& now,
                                std::string_view localeId);

private:
    std::shared_ptr<const Clock> clock_;
};

} // namespace orvanto
