/*
 * Pins the exact text the formatting functions give for times, rates, sizes, channel counts,
 * codecs and languages. The tests are independent of one another: the constants nan and inf are
 * all they share, and each calls the functions through the alias F. Where a test uses a table, a
 * loop passes each row to one function and adds the input to the failure message, so a broken row
 * can be told from its neighbours. To cover a new edge case, add a row to the matching table.
 */
#include "PlaybackCore/Media/MediaFormatting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvanto {
namespace {

namespace F = MediaFormatting;

// NaN makes every ordered comparison false, so a plain "less than zero" check lets it through, and
// converting NaN or infinity to an integer is undefined. The duration functions must therefore
// catch both before they split seconds into units.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MediaFormatting, TimecodeTruncatesToWholeSecondsAndNeverGoesNegative) {
    struct Case {
        double seconds;
        bool forceHours;
        const char* expected;
    };
    // 3907 is 1 × 3600 + 5 × 60 + 7, giving "1:05:07". Minutes are padded to two digits only when
    // hours are shown, and forceHours shows them even at zero. Hours have no upper limit: 360000 /
    // 3600 gives 100.
    const Case cases[] = {
        {0, false, "0:00"},       {59.9, false, "0:59"},        {61, false, "1:01"},
        {307, false, "5:07"},     {3599, false, "59:59"},       {3599.999, false, "59:59"},
        {3600, false, "1:00:00"}, {3907, false, "1:05:07"},     {36000, false, "10:00:00"},
        {61, true, "0:01:01"},    {0, true, "0:00:00"},         {-5, false, "0:00"},
        {-0.5, false, "0:00"},    {nan, false, "0:00"},         {inf, false, "0:00"},
        {-inf, true, "0:00:00"},  {360000, false, "100:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::timecode(c.seconds, c.forceHours), c.expected)
            << c.seconds << " forceHours " << c.forceHours;
    }
}

TEST(MediaFormatting, SpokenDurationLeavesOutUnitsOfZero) {
    struct Case {
        double seconds;
        const char* expected;
    };
    // 7322.9 drops its fraction and splits into 2 × 3600 + 2 × 60 + 2. Each unit picks singular or
    // plural by itself. When every unit is zero the seconds stay, so the text is not empty.
    const Case cases[] = {
        {3725, "1 hour, 2 minutes, 5 seconds"},
        {3605, "1 hour, 5 seconds"},
        {3600, "1 hour"},
        {7200, "2 hours"},
        {7322.9, "2 hours, 2 minutes, 2 seconds"},
        {65, "1 minute, 5 seconds"},
        {120, "2 minutes"},
        {5, "5 seconds"},
        {1, "1 second"},
        {0, "0 seconds"},
        {-3, "0 seconds"},
        {nan, "0 seconds"},
        {inf, "0 seconds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::spokenDuration(c.seconds, "en"), c.expected) << c.seconds;
    }
}

TEST(MediaFormatting, SpokenDurationFollowsTheLocale) {
    std::string german = F::spokenDuration(3725, "de");
    // Looks for single words instead of the whole phrase, so separators and word order in the
    // locale are left open.
    EXPECT_NE(german.find("Stunde"), std::string::npos) << german;
    EXPECT_NE(german.find("Sekunden"), std::string::npos) << german;
}

TEST(MediaFormatting, BitRateSwitchesUnitsOnTheRawValue) {
    struct Case {
        std::int64_t bits;
        const char* expected;
    };
    // The unit is chosen before rounding: 999999 is below 1000000, so it stays in kb/s and rounds
    // to "1000 kb/s". fileSize behaves differently at its limits.
    const Case cases[] = {
        {0, "0 b/s"},          {640, "640 b/s"},      {999, "999 b/s"},
        {1000, "1 kb/s"},      {128000, "128 kb/s"},  {999999, "1000 kb/s"},
        {1000000, "1.0 Mb/s"}, {4500000, "4.5 Mb/s"}, {24000000, "24.0 Mb/s"},
        {1849999, "1.8 Mb/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::bitRate(c.bits), c.expected) << c.bits;
    }
}

TEST(MediaFormatting, FileSizeUsesDecimalUnitsWithFixedDecimals) {
    struct Case {
        std::int64_t bytes;
        const char* expected;
    };
    // The unit is chosen after rounding: 999949999 is 999.949999 MB and prints as 999.9, while
    // 999950000 would round to 1000.0 MB and so becomes "1.00 GB". TB is the largest unit, so 2500
    // TB is not carried further.
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {734000, "734 KB"},
        {999499, "999 KB"},
        // Rounds to 1000 KB: written in the next unit instead.
        {999500, "1.0 MB"},
        {1500000, "1.5 MB"},
        {2000000, "2.0 MB"},
        {999949999, "999.9 MB"},
        {999950000, "1.00 GB"},
        {1470000000, "1.47 GB"},
        {1000000000000, "1.00 TB"},
        {2500000000000000, "2500.00 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::fileSize(c.bytes), c.expected) << c.bytes;
    }
}

TEST(MediaFormatting, FrameRateKeepsAtMostThreeDecimals) {
    struct Case {
        double fps;
        const char* expected;
    };
    // Trailing zeros go only after the decimal point: 29.970 becomes "29.97" and 29.9996 becomes
    // "30", but 1000 keeps its zeros.
    const Case cases[] = {
        {24000.0 / 1001.0, "23.976 fps"},
        {30000.0 / 1001.0, "29.97 fps"},
        {60000.0 / 1001.0, "59.94 fps"},
        {25, "25 fps"},
        {12.5, "12.5 fps"},
        {29.9996, "30 fps"},
        {0.0005, "0.001 fps"},
        {1000, "1000 fps"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::frameRate(c.fps), c.expected) << c.fps;
    }
}

TEST(MediaFormatting, SampleRateShowsOneDecimalOnlyWhenNeeded) {
    struct Case {
        int hz;
        const char* expected;
    };
    // Whether a decimal is shown depends on the raw value, not the rounded one: 11025 is not a
    // whole number of kHz, so 11.025 prints as "11.0", while 48000 prints without a decimal.
    const Case cases[] = {
        {44100, "44.1 kHz"}, {48000, "48 kHz"}, {96000, "96 kHz"},   {22050, "22.1 kHz"},
        {0, "0 kHz"},        {8000, "8 kHz"},   {11025, "11.0 kHz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::sampleRate(c.hz), c.expected) << c.hz;
    }
}

TEST(MediaFormatting, ChannelSummaryNamesOnlyTheCommonCounts) {
    // Only the count is known here, so six channels read as "5.1" whatever their real layout.
    EXPECT_EQ(F::channelSummary(1), "mono");
    EXPECT_EQ(F::channelSummary(2), "stereo");
    EXPECT_EQ(F::channelSummary(6), "5.1");
    EXPECT_EQ(F::channelSummary(8), "7.1");
    EXPECT_EQ(F::channelSummary(4), "4 ch");
    EXPECT_EQ(F::channelSummary(3), "3 ch");
    EXPECT_EQ(F::channelSummary(0), "0 ch");
}

TEST(MediaFormatting, CodecDisplayNameMatchesExactlyOrUpperCases) {
    struct Case {
        const char* codec;
        const char* expected;
    };
    // Lookup is case-sensitive: "H264" misses the "h264" entry and falls through to upper-casing,
    // which leaves it unchanged.
    const Case cases[] = {
        {"subrip", "SRT"},
        {"mov_text", "Timed Text"},
        {"hdmv_pgs_subtitle", "PGS"},
        {"dvd_subtitle", "VobSub"},
        {"ac3", "AC-3"},
        {"eac3", "E-AC-3"},
        {"truehd", "TrueHD"},
        {"h264", "H.264"},
        {"mpeg2video", "MPEG-2"},
        {"webvtt", "WebVTT"},
        {"opus", "Opus"},
        {"prores", "ProRes"},
        {"H264", "H264"},
        {"vc1", "VC1"},
        {"pcm_s16le", "PCM_S16LE"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::codecDisplayName(c.codec), c.expected) << c.codec;
    }
}

TEST(MediaFormatting, RateRoundsToHundredths) {
    struct Case {
        float rate;
        const char* expected;
    };
    // Rounding comes before trimming: 1.004 becomes 1.00 and then "1×", and 1.999 becomes "2×".
    const Case cases[] = {
        {1.0f, "1×"},     {2.0f, "2×"},     {4.0f, "4×"},      {0.5f, "0.5×"}, {0.25f, "0.25×"},
        {1.25f, "1.25×"}, {0.75f, "0.75×"}, {1.333f, "1.33×"}, {1.004f, "1×"}, {1.999f, "2×"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::rate(c.rate), c.expected) << c.rate;
    }
}

TEST(MediaFormatting, LanguageDisplayNameReadsIso639CodesAndUpperCasesUnknownOnes) {
    struct Case {
        const char* code;
        const char* locale;
        const char* expected;
    };
    // ISO 639-2 has two codes for some languages, such as "fre" and "fra", and both must give the
    // same name. "qaa" lies in the range reserved for local use, so it has no name to find.
    const Case cases[] = {
        {"eng", "en", "English"},     {"fre", "en", "French"},  {"fra", "en", "French"},
        {"ger", "en", "German"},      {"deu", "en", "German"},  {"jpn", "en", "Japanese"},
        {"en", "en", "English"},      {"ENG", "en", "English"}, {"eng", "fr", "anglais"},
        {"ger", "fr", "allemand"},    {"xyz", "en", "XYZ"},     {"qaa", "en", "QAA"},
        {"english", "en", "ENGLISH"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::languageDisplayName(c.code, c.locale), c.expected)
            << c.code << " in " << c.locale;
    }
}

} // namespace
} // namespace orvanto
