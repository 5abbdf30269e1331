#pragma once
// Text handling shared by the probe's source files (not part of the public interface).

#include <optional>
#include <string>

namespace orvanto::probe_detail {

// FFmpeg's text as UTF-8 with invalid sequences replaced by U+FFFD; absent when the
// pointer is null or the text is empty.
std::optional<std::string> ffmpegText(const char* text);

} // namespace orvanto::probe_detail
