#pragma once
// The key under which a file's resume point is kept: path, size and modification time,
// so a replaced or modified file gets a new key and its old point is no longer found.

#include "PlaybackCore/Library/InternetDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanto {

// "<path>|<size in bytes, or -1>|<modification time in whole seconds since 1970 UTC,
// truncated toward zero, or 0>". `path` is the plain (not percent-encoded) path.
std::string makeResumeKey(std::string_view path, std::optional<std::int64_t> size,
                          std::optional<LibraryDate> modified);

} // namespace orvanto
