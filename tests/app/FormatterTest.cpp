// The QML-callable formatting helper: wrapped texts and relative dates.

#include "app/AppTestSupport.h"

#include "Orvanto/Formatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvanto {
namespace {

// QML numbers can be either value. The cases below expect NaN and infinity to read as zero in the
// normal wording, so nan gives "0:00" or "0×" and inf gives "0 b/s".
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// What QML hands over: doubles, including the ones no media value should produce.
TEST(Formatter, WrapsTheMediaTextsForQmlNumbers) {
    const Formatter f;
    struct Case {
        QString got;
        QString expected;
    };
    // The unit is chosen before rounding: 999999 is below a million, so it stays in kb/s and
    // rounds up to 1000 there. Rates keep two decimals and drop trailing zeros, which turns 1.004
    // into 1. A bit rate of 1e30 is capped at 9e18, just under the qint64 limit, and so prints as
    // 9000000000000.0 Mb/s.
    const Case cases[] = {
        {f.timecode(61), "1:01"},
        {f.timecode(61, true), "0:01:01"},
        {f.timecode(3600), "1:00:00"},
        {f.timecode(-5), "0:00"},
        {f.timecode(nan), "0:00"},
        {f.rate(1.25), "1.25×"},
        {f.rate(1.004), "1×"},
        {f.rate(nan), "0×"},
        {f.bitRate(999999), "1000 kb/s"},
        {f.bitRate(4.5e6), "4.5 Mb/s"},
        {f.bitRate(inf), "0 b/s"},
        {f.bitRate(1e30), "9000000000000.0 Mb/s"},
        {f.fileSize(734000), "734 KB"},
        {f.fileSize(1.47e9), "1.47 GB"},
        {f.channelSummary(6), "5.1"},
        {f.channelSummary(3), "3 ch"},
        {f.frameRate(24000.0 / 1001), "23.976 fps"},
        {f.sampleRate(44100), "44.1 kHz"},
        {f.codecDisplayName("h264"), "H.264"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
    EXPECT_FALSE(f.spokenDuration(65).isEmpty());
}

TEST(Formatter, RelativeDatesPickTheLargestWholeUnitWithNamedForms) {
    // A fixed UTC instant has no daylight saving shifts, so 86400 seconds is one day on any
    // machine.
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc());
    struct Case {
        qint64 secondsAgo;
        QString expected;
    };
    // Units are truncated, not rounded: 47 hours is one whole day and reads "yesterday", and 20
    // days is 2.86 weeks and reads "2 weeks ago".
    const Case cases[] = {
        {0, "now"},
        {30, "30 seconds ago"},
        {59, "59 seconds ago"},
        {60, "1 minute ago"},
        {3599, "59 minutes ago"},
        {2 * 3600, "2 hours ago"},
        {86400, "yesterday"},
        {47 * 3600, "yesterday"},
        {3 * 86400, "3 days ago"},
        {7 * 86400, "last week"},
        {20 * 86400, "2 weeks ago"},
        {40 * 86400, "last month"},
        {400 * 86400, "last year"},
        {-86400, "tomorrow"},
        {-2 * 3600, "in 2 hours"},
    };
    for (const Case& c : cases) {
        // The sign is flipped here, so a negative secondsAgo lies in the future: -86400 becomes
        // "tomorrow".
        EXPECT_EQ(Formatter::relativeDate(now.addSecs(-c.secondsAgo), now, "en"), c.expected)
            << c.secondsAgo;
    }
    EXPECT_EQ(Formatter::relativeDate(QDateTime(), now, "en"), QString());
    EXPECT_EQ(Formatter::relativeDate(now.addDays(-1), now, "de"), "gestern");
}

// The user's locale decides the words; the count comes from the injected clock.
TEST(Formatter, RelativeDatesAreMeasuredAgainstTheInjectedClock) {
    // The test keeps its own pointer to the shared clock, so it can move time on after the
    // formatter was built.
    auto clock = std::make_shared<ManualClock>();
    const Formatter f(clock);
    const QDateTime opened = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock->wallNow().time_since_epoch())
            .count());
    const QString atOnce = f.relativeDate(opened);
    clock->advance(std::chrono::hours(3));
    const QString later = f.relativeDate(opened);
    // Only the digit is checked, because the words around it depend on the locale of the machine.
    EXPECT_FALSE(atOnce.contains(QLatin1Char('3'))) << atOnce.toStdString();
    EXPECT_TRUE(later.contains(QLatin1Char('3'))) << later.toStdString();
}

} // namespace
} // namespace orvanto
