#pragma once
// Short texts for times, rates, sizes, channel counts, codec and language names, as shown
// by the views, menus, toasts, statistics and the information report. Every function is
// pure and may be called from any thread. Numbers always use a dot as the decimal mark,
// whatever the process's C locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanto::MediaFormatting {

// Clock text of whole seconds: "5:07", or "1:05:07" from one hour on or when `forceHours`.
// Negative, NaN and infinite times read 0:00.
std::string timecode(double seconds, bool forceHours);

// Duration in words in the user's locale ("1 hour, 2 minutes, 5 seconds"); hours are
// used from 3600 s on and units of zero are left out ("2 hours", "1 minute, 5 seconds"),
// except that no time at all reads "0 seconds".
std::string spokenDuration(double seconds);
// The same in the locale with the given ICU id ("en", "de_DE", …).
std::string spokenDuration(double seconds, std::string_view localeId);

// "640 b/s", "128 kb/s", "4.5 Mb/s" (decimal units).
std::string bitRate(std::int64_t bitsPerSecond);

// Byte count in decimal units: "999 bytes", "734 KB", "1.5 MB", "1.47 GB", "2.00 TB".
// KB has no decimals, MB one, GB and TB two; a value that rounds to 1000 of one unit is
// written in the next unit (999 999 bytes is "1.0 MB").
std::string fileSize(std::int64_t bytes);

// "23.976 fps", "25 fps": three decimals at most, trailing zeros dropped.
std::string frameRate(double fps);

// "44.1 kHz", "48 kHz".
std::string sampleRate(int hz);

// "mono", "stereo", "5.1", "7.1", otherwise "<n> ch".
std::string channelSummary(int channels);

// Marketing name of an FFmpeg short codec name ("h264" → "H.264"); unknown names are
// upper-cased.
std::string codecDisplayName(std::string_view codecName);

// Playback speed: "1×", "0.5×", "1.33×".
std::string rate(float rate);

// Display name of an ISO 639 language code in the user's locale ("eng" → "English");
// the code in upper case when the locale database knows no name for it.
std::string languageDisplayName(std::string_view code);
// The same in the locale with the given ICU id.
std::string languageDisplayName(std::string_view code, std::string_view localeId);

} // namespace orvanto::MediaFormatting
