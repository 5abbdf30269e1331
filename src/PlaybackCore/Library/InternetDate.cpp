/*
 * Converts library dates to and from fixed-width UTC text. Both directions work in whole seconds,
 * whose range is far wider than LibraryDate's, and clamp there before converting further.
 */
#include "PlaybackCore/Library/InternetDate.h"

#include <algorithm>
#include <cstdio>

namespace orvanto {

namespace {

using namespace std::chrono;

// Reads `count` decimal digits at `at`; -1 when any of them is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    // The range must lie inside the text; the parser's length check ensures that before it calls
    // here.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string formatInternetDate(LibraryDate date) {
    // These ends keep the year at four digits with no sign, which the parser's fixed positions
    // depend on.
    static const sys_seconds earliest = sys_days(year(0) / January / 1);
    static const sys_seconds latest =
        sys_days(year(9999) / December / 31) + hours(23) + minutes(59) + seconds(59);
    // floor also rounds down before 1970: half a second before the epoch becomes
    // 1969-12-31T23:59:59Z, where a plain cast would give 1970.
    sys_seconds whole = floor<seconds>(date);
    if (whole < earliest) {
        whole = earliest;
    } else if (whole > latest) {
        whole = latest;
    }
    const sys_days day = floor<days>(whole);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> time(whole - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::optional<LibraryDate> parseInternetDate(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    // 0123456789012345678 9
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const int y = digits(text, 0, 4);
    const int mo = digits(text, 5, 2);
    const int d = digits(text, 8, 2);
    const int h = digits(text, 11, 2);
    const int mi = digits(text, 14, 2);
    const int s = digits(text, 17, 2);
    // Month 00 or day 00 gets past this test and is refused by ok() below. A leap second, written
    // as 60, is refused here.
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    const year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
    // Checks the day against the month and leap year: 2024-02-29 passes, 2023-02-29 does not.
    if (!ymd.ok()) {
        return std::nullopt;
    }
    // A LibraryDate counts nanoseconds in 64 bits (about the years 1678 to 2261); a date
    // beyond that range is clamped to it rather than overflowing.
    static const sys_seconds earliest = ceil<seconds>(LibraryDate::min());
    // Both ends are rounded inward to whole seconds, so converting the clamped value back to finer
    // ticks cannot overflow.
    static const sys_seconds latest = floor<seconds>(LibraryDate::max());
    const sys_seconds whole = std::clamp(
        sys_seconds(sys_days(ymd) + hours(h) + minutes(mi) + seconds(s)), earliest, latest);
    return time_point_cast<LibraryClock::duration>(whole);
}

} // namespace orvanto
