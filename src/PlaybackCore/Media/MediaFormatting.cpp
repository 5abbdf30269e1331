/*
 * Turns playback and stream numbers into short display texts. Times are first cut to whole,
 * non-negative seconds; the clock text prints them directly, while the spoken form hands them to
 * ICU and falls back to the clock text when ICU fails. Frame rates and playback speeds are rounded
 * before the whole-number test, so a value a hair off an integer prints without decimals. Codec
 * names come from a fixed table, with upper-casing as the fallback.
 */
#include "PlaybackCore/Media/MediaFormatting.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

namespace orvanto::MediaFormatting {

namespace {

// Locale-independent printf-style fixed or general notation (printf follows the C locale,
// which a GUI process sets from the environment; these texts always use a dot).
std::string formatNumber(double value, std::chars_format format, int precision) {
    std::array<char, 64> buffer{};
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    // to_chars fails when the text does not fit the 64 characters, as for 1e100 in fixed notation;
    // the result then reads 0.
    if (result.ec != std::errc()) {
        return "0";
    }
    return std::string(buffer.data(), result.ptr);
}

std::string fixed(double value, int decimals) {
    return formatNumber(value, std::chars_format::fixed, decimals);
}

// Rounds to `decimals` places, halves away from zero.
double roundTo(double value, double scale) {
    // `scale` is ten to the power of the decimals wanted. With 1000, 23.97602 becomes 23976.02,
    // then 23976, then 23.976.
    return std::round(value * scale) / scale;
}

// The decimal text of a whole-numbered double (|value| well inside 64-bit range).
std::string wholeNumber(double value) {
    // The bound lies below 2^63, so the cast is defined. NaN fails the test too and goes to the
    // text conversion below.
    if (std::fabs(value) < 9.0e18) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    return fixed(value, 0);
}

// Largest whole second count the clock texts handle; beyond it every value reads the same.
constexpr double maximumClockSeconds = 1.0e15;

std::int64_t wholeSeconds(double seconds) {
    if (!std::isfinite(seconds)) {
        return 0;
    }
    // Rounds down, so 59.9 s still reads as 59 and no second shows before it is reached.
    double s = std::floor(seconds);
    if (s < 0) {
        return 0;
    }
    // The cap must come before the cast, because converting a double beyond the 64-bit range is
    // undefined.
    return static_cast<std::int64_t>(std::min(s, maximumClockSeconds));
}

} // namespace

std::string timecode(double seconds, bool forceHours) {
    std::int64_t s = wholeSeconds(seconds);
    long long h = s / 3600;
    long long m = (s % 3600) / 60;
    long long r = s % 60;
    std::array<char, 48> buffer{};
    // 3907 s splits into 1, 5 and 7 and prints 1:05:07; 307 s prints 5:07, or 0:05:07 with
    // `forceHours`.
    if (s >= 3600 || forceHours) {
        std::snprintf(buffer.data(), buffer.size(), "%lld:%02lld:%02lld", h, m, r);
    } else {
        std::snprintf(buffer.data(), buffer.size(), "%lld:%02lld", m, r);
    }
    return buffer.data();
}

std::string spokenDuration(double seconds) {
    return spokenDuration(seconds, icu::Locale::getDefault().getName());
}

std::string spokenDuration(double seconds, std::string_view localeId) {
    double value = std::isfinite(seconds) && seconds >= 0 ? seconds : 0;
    std::int64_t s = wholeSeconds(value);
    std::int64_t parts[3] = {s / 3600, (s % 3600) / 60, s % 60};
    // Units with a value of zero are not spoken ("2 hours", not "2 hours, 0 minutes,
    // 0 seconds"); nothing at all reads as 0 seconds.
    const bool nothing = s == 0;

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(std::string(localeId).c_str());
    icu::MeasureFormat format(locale, UMEASFMT_WIDTH_WIDE, status);
    if (U_FAILURE(status)) {
        return timecode(seconds, false);
    }
    std::vector<icu::Measure> measures;
    measures.reserve(3);
    for (int unit = 0; unit < 3; ++unit) {
        // Keeps the seconds (unit 2) when the whole duration is zero, so `measures` never ends up
        // empty.
        if (parts[unit] == 0 && !(nothing && unit == 2)) {
            continue;
        }
        icu::MeasureUnit* measureUnit = unit == 0   ? icu::MeasureUnit::createHour(status)
                                        : unit == 1 ? icu::MeasureUnit::createMinute(status)
                                                    : icu::MeasureUnit::createSecond(status);
        if (U_FAILURE(status) || measureUnit == nullptr) {
            // No Measure owns the unit yet, so it is deleted here; deleting null does nothing.
            delete measureUnit;
            return timecode(seconds, false);
        }
        // The measure takes ownership of the unit.
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(parts[unit])), measureUnit,
                              status);
        if (U_FAILURE(status)) {
            return timecode(seconds, false);
        }
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position,
                          status);
    std::string result;
    if (U_SUCCESS(status)) {
        text.toUTF8String(result);
    }
    // Empty when formatting failed or produced no text; the clock text stands in for both.
    if (result.empty()) {
        return timecode(seconds, false);
    }
    return result;
}

std::string bitRate(std::int64_t b) {
    // Negative values also take this branch and print unscaled.
    if (b < 1000) {
        return std::to_string(b) + " b/s";
    }
    if (b < 1000000) {
        return fixed(static_cast<double>(b) / 1000.0, 0) + " kb/s";
    }
    return fixed(static_cast<double>(b) / 1000000.0, 1) + " Mb/s";
}

std::string fileSize(std::int64_t bytes) {
    if (bytes < 1000) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    struct Unit {
        const char* name;
        double size;
        int decimals;
    };
    static constexpr Unit units[] = {
        {"KB", 1e3, 0},
        {"MB", 1e6, 1},
        {"GB", 1e9, 2},
        {"TB", 1e12, 2},
    };
    constexpr int last = static_cast<int>(std::size(units)) - 1;
    int unit = 0;
    // Picks the largest unit not above the byte count: 1500000 reaches 1e6 but not 1e9, giving MB.
    // The bound on `last` keeps units[unit + 1] inside the table.
    while (unit < last && static_cast<double>(bytes) >= units[unit + 1].size) {
        ++unit;
    }
    // 999 999 bytes would read "1000 KB": write such values in the next unit.
    while (unit < last) {
        // Repeats the rounding of the final text. 999999 bytes in KB without decimals gives 1000,
        // so the unit moves to MB, where 0.999999 rounds to 1.0 and the loop stops. TB has no next
        // unit, so larger counts stay there.
        double scale = std::pow(10.0, units[unit].decimals);
        double shown = std::round(static_cast<double>(bytes) / units[unit].size * scale) / scale;
        if (shown < 1000.0) {
            break;
        }
        ++unit;
    }
    return fixed(static_cast<double>(bytes) / units[unit].size, units[unit].decimals) + " " +
           units[unit].name;
}

std::string frameRate(double fps) {
    double rounded = roundTo(fps, 1000.0);
    std::string text;
    if (std::isfinite(rounded) && rounded == std::floor(rounded)) {
        text = wholeNumber(rounded);
    } else {
        text = fixed(rounded, 3);
        // A finite value here has a nonzero digit among its three decimals, so trimming stops
        // before the dot: 29.970 becomes 29.97.
        while (!text.empty() && text.back() == '0') {
            text.pop_back();
        }
    }
    return text + " fps";
}

std::string sampleRate(int hz) {
    // Whole kilohertz print without a decimal: 48000 gives 48 kHz, 44100 gives 44.1 kHz.
    if (hz % 1000 != 0) {
        return fixed(static_cast<double>(hz) / 1000.0, 1) + " kHz";
    }
    return std::to_string(hz / 1000) + " kHz";
}

std::string channelSummary(int channels) {
    // The layout name follows from the count alone, so six channels read 5.1 however they are
    // arranged.
    switch (channels) {
    case 1:
        return "mono";
    case 2:
        return "stereo";
    case 6:
        return "5.1";
    case 8:
        return "7.1";
    default:
        return std::to_string(channels) + " ch";
    }
}

std::string codecDisplayName(std::string_view codecName) {
    struct Entry {
        std::string_view codec;
        std::string_view display;
    };
    static constexpr Entry table[] = {
        {"subrip", "SRT"},
        {"srt", "SRT"},
        {"ass", "ASS"},
        {"ssa", "SSA"},
        {"webvtt", "WebVTT"},
        {"mov_text", "Timed Text"},
        {"hdmv_pgs_subtitle", "PGS"},
        {"dvd_subtitle", "VobSub"},
        {"dvb_subtitle", "DVB"},
        {"ac3", "AC-3"},
        {"eac3", "E-AC-3"},
        {"truehd", "TrueHD"},
        {"dts", "DTS"},
        {"aac", "AAC"},
        {"opus", "Opus"},
        {"vorbis", "Vorbis"},
        {"flac", "FLAC"},
        {"mp3", "MP3"},
        {"h264", "H.264"},
        {"hevc", "HEVC"},
        {"av1", "AV1"},
        {"vp9", "VP9"},
        {"vp8", "VP8"},
        {"prores", "ProRes"},
        {"mpeg4", "MPEG-4"},
        {"mpeg2video", "MPEG-2"},
    };
    for (const auto& entry : table) {
        // The match is exact and case-sensitive; "H264" misses the "h264" entry and comes back
        // unchanged from the upper-casing below.
        if (entry.codec == codecName) {
            return std::string(entry.display);
        }
    }
    std::string upper(codecName);
    for (auto& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::string rate(float r) {
    double rounded = roundTo(static_cast<double>(r), 100.0);
    std::string text;
    if (std::isfinite(rounded) && rounded == std::floor(rounded)) {
        text = wholeNumber(rounded);
    } else {
        // General notation drops trailing zeros, so 0.5 stays 0.5. Whole values take the branch
        // above because six significant digits would turn 1000000 into 1e+06.
        text = formatNumber(rounded, std::chars_format::general, 6);
    }
    return text + "\u00D7";
}

} // namespace orvanto::MediaFormatting
