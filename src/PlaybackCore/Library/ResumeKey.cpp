/*
 * Joins path, size and whole modification seconds with '|'; the path's bytes go in unchanged,
 * without Unicode normalization.
 */
#include "PlaybackCore/Library/ResumeKey.h"

namespace orvanto {

std::string makeResumeKey(std::string_view path, std::optional<std::int64_t> size,
                          std::optional<LibraryDate> modified) {
    // duration_cast truncates toward zero, also for times before 1970.
    const std::int64_t seconds =
        modified
            ? std::chrono::duration_cast<std::chrono::seconds>(modified->time_since_epoch()).count()
            : 0;
    std::string key(path);
    key += '|';
    // An unknown size reads -1, which differs from an empty file's 0.
    key += std::to_string(size.value_or(-1));
    key += '|';
    key += std::to_string(seconds);
    return key;
}

} // namespace orvanto
