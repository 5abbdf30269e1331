#pragma once
// The library document: recently opened files and remembered playback positions, as
// plain values, and their JSON form (schema version 1). Values are copied freely between
// threads; the store keeps the one live copy on its queue.

#include "PlaybackCore/Library/InternetDate.h"
#include "PlaybackCore/Library/UnicodePath.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto {

// One recently opened file.
struct RecentItem {
    // Full file-system path; the item's identity. Compared by canonical equivalence.
    std::string path;
    // The name shown in the recents list.
    std::string displayName;
    // Data for reopening the file where the platform needs it; absent on Linux, where
    // files reopen by path, but kept when a document carries it.
    std::optional<std::vector<std::uint8_t>> bookmark;
    LibraryDate lastOpened;

    const std::string& id() const { return path; }
    bool operator==(const RecentItem& other) const;
};

// A remembered playback position.
struct ResumePoint {
    double position = 0;            // seconds
    std::optional<double> duration; // seconds: the file's duration when written
    LibraryDate updated;            // when the point was last written

    bool operator==(const ResumePoint&) const = default;
};

// Resume points by resume key; canonically equivalent keys are the same key.
using ResumePointMap = std::map<std::string, ResumePoint, CanonicalLess>;

struct LibraryDocument {
    static constexpr std::int64_t currentSchema = 1;

    std::int64_t schemaVersion = currentSchema;
    std::vector<RecentItem> recents; // most recent first
    ResumePointMap resumePoints;

    bool operator==(const LibraryDocument& other) const;
};

// The document's text cannot be decoded: not JSON, a member missing or of the wrong type,
// or a date or bookmark in another form.
class LibraryDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document as pretty-printed JSON with member names sorted, dates as internet
// date-time text and bookmarks as Base64. Throws std::invalid_argument when a number is
// not finite or a text is not valid UTF-8 (JSON can hold neither).
std::string encodeLibraryDocument(const LibraryDocument& document);

// Decodes a whole document; unknown members are ignored. Throws LibraryDecodeError.
LibraryDocument decodeLibraryDocument(std::string_view text);

// Reads only the top-level "schemaVersion": absent when the text is not a JSON object,
// has no such member, or the member is not an integer.
std::optional<std::int64_t> probeSchemaVersion(std::string_view text);

} // namespace orvanto
