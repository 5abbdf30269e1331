#pragma once
// ISO 8601 internet date-time text in UTC with whole seconds and a trailing Z
// (2024-05-01T18:22:03Z): the only date form the library document writes or accepts.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvanto {

using LibraryClock = std::chrono::system_clock;
using LibraryDate = LibraryClock::time_point;

// Formats `date`, dropping the fraction of a second (rounding toward the past). Dates
// outside years 0000 to 9999 are clamped to that range, so the text always reads back.
std::string formatInternetDate(LibraryDate date);

// Parses exactly "YYYY-MM-DDTHH:MM:SSZ" with a real calendar date and a time of day up to
// 23:59:59; anything else (fractions, offsets, lower-case letters, spaces) is absent. A date
// outside what LibraryDate can hold (about 1678 to 2261) is clamped to its ends.
std::optional<LibraryDate> parseInternetDate(std::string_view text);

} // namespace orvanto
