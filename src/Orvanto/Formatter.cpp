/*
 * Formats numbers and dates as short display strings. Most methods hand their value to
 * MediaFormatting, some after making it finite or turning it into a whole count, and convert the
 * result to a QString. Relative dates take another path: the member overload reads the clock and
 * the default locale, then the static overload picks a unit and has ICU word it.
 */
#include "Orvanto/Formatter.h"

#include "Orvanto/MediaValues.h"

#include "PlaybackCore/Media/MediaFormatting.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/udisplaycontext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace orvanto {
namespace {

// A QML number as a 64-bit count: not finite reads as 0, out of range is clamped.
std::int64_t wholeCount(double value) {
    // Checked first because NaN would pass through the clamp, and converting it to an integer is
    // undefined.
    if (!std::isfinite(value)) {
        return 0;
    }
    // Kept just under the 64-bit maximum of about 9.22e18, so the cast cannot overflow: 1e30
    // becomes 9.0e18.
    constexpr double limit = 9.0e18;
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), -limit, limit));
}

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

struct UnitRow {
    // The unit's length in seconds; months and years are their average lengths.
    double seconds;
    URelativeDateTimeUnit unit;
};

// Largest first: the first unit of which the distance holds at least one whole is used.
constexpr UnitRow relativeUnits[] = {
    {365.2425 * 86400, UDAT_REL_UNIT_YEAR},
    {30.436875 * 86400, UDAT_REL_UNIT_MONTH},
    {7 * 86400, UDAT_REL_UNIT_WEEK},
    {86400, UDAT_REL_UNIT_DAY},
    {3600, UDAT_REL_UNIT_HOUR},
    {60, UDAT_REL_UNIT_MINUTE},
    {1, UDAT_REL_UNIT_SECOND},
};

} // namespace

// A null clock is replaced here, so relativeDate() can use clock_ without a check.
Formatter::Formatter(std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {}

QString Formatter::timecode(double seconds, bool forceHours) const {
    return toQString(MediaFormatting::timecode(seconds, forceHours));
}

QString Formatter::rate(double rate) const {
    // Made finite before it is narrowed to float.
    return toQString(MediaFormatting::rate(static_cast<float>(finiteOrZero(rate))));
}

QString Formatter::bitRate(double bitsPerSecond) const {
    return toQString(MediaFormatting::bitRate(wholeCount(bitsPerSecond)));
}

QString Formatter::fileSize(double bytes) const {
    return toQString(MediaFormatting::fileSize(wholeCount(bytes)));
}

QString Formatter::channelSummary(int channels) const {
    return toQString(MediaFormatting::channelSummary(channels));
}

QString Formatter::spokenDuration(double seconds) const {
    return toQString(MediaFormatting::spokenDuration(seconds));
}

QString Formatter::relativeDate(const QDateTime& date) const {
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_->wallNow().time_since_epoch());
    // The default locale is read on every call, so a change to it shows in the next text.
    return relativeDate(date, QDateTime::fromMSecsSinceEpoch(now.count()),
                        icu::Locale::getDefault().getName());
}

QString Formatter::frameRate(double fps) const {
    return toQString(MediaFormatting::frameRate(finiteOrZero(fps)));
}

QString Formatter::sampleRate(int hz) const {
    return toQString(MediaFormatting::sampleRate(hz));
}

QString Formatter::codecDisplayName(const QString& codecName) const {
    return toQString(MediaFormatting::codecDisplayName(codecName.toStdString()));
}

QString Formatter::languageDisplayName(const QString& code) const {
    return toQString(MediaFormatting::languageDisplayName(code.toStdString()));
}

QString Formatter::relativeDate(const QDateTime& date, const QDateTime& now,
                                std::string_view localeId) {
    if (!date.isValid() || !now.isValid()) {
        return {};
    }
    // Signed seconds: negative when `date` is in the past, positive when it is ahead.
    const double distance = static_cast<double>(now.msecsTo(date)) / 1000.0;
    // Starts at the seconds row, which stays chosen when the distance is under one second and no
    // row matches.
    UnitRow chosen = relativeUnits[std::size(relativeUnits) - 1];
    for (const UnitRow& row : relativeUnits) {
        // Ten days ago is -864000 s: too short for a year or a month, but over a week's 604800 s.
        // Dividing gives -1.43, cut to -1, which is last week.
        if (std::abs(distance) >= row.seconds) {
            chosen = row;
            break;
        }
    }
    // Whole units toward zero: 47 hours ago is one day ago ("yesterday"); a distance under
    // a second is "now".
    const double count = std::trunc(distance / chosen.seconds);

    UErrorCode status = U_ZERO_ERROR;
    // Copied into a std::string because a string_view need not end in the null character that
    // ICU's constructor expects.
    const icu::Locale locale(std::string(localeId).c_str());
    icu::RelativeDateTimeFormatter format(locale, nullptr, UDAT_STYLE_LONG,
                                          UDISPCTX_CAPITALIZATION_NONE, status);
    // When ICU cannot build the formatter, the reader still gets an ISO date instead of an empty
    // text.
    if (U_FAILURE(status)) {
        return date.toString(Qt::ISODate);
    }
    // A date 0.4 s ago truncates to -0.0, which compares equal to 0; the conditional below then
    // passes plain 0.0, leaving ICU no minus sign to act on.
    icu::UnicodeString text;
    // The named form where the locale has one ("yesterday", "last week"), else numeric.
    format.format(count == 0 ? 0.0 : count, chosen.unit, text, status);
    std::string result;
    if (U_SUCCESS(status)) {
        text.toUTF8String(result);
    }
    if (result.empty()) {
        return date.toString(Qt::ISODate);
    }
    return toQString(result);
}

} // namespace orvanto
