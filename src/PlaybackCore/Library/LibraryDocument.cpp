/*
 * Turns the library document into JSON text and back, and compares documents. Encoding checks each
 * text and number before it enters the JSON tree. Decoding parses the whole text first, then pulls
 * typed values out through small helpers that throw LibraryDecodeError at the first mismatch, so a
 * caller gets a complete document or none. The schema probe works separately and reports failure
 * as an absent value.
 */
#include "PlaybackCore/Library/LibraryDocument.h"

#include "PlaybackCore/Library/Base64.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace orvanto {

using Json = nlohmann::json;

bool RecentItem::operator==(const RecentItem& other) const {
    // Only the path is compared by canonical equivalence; two spellings of one display name make
    // the items differ.
    return canonicallyEqual(path, other.path) && displayName == other.displayName &&
           bookmark == other.bookmark && lastOpened == other.lastOpened;
}

bool LibraryDocument::operator==(const LibraryDocument& other) const {
    if (schemaVersion != other.schemaVersion || recents != other.recents ||
        resumePoints.size() != other.resumePoints.size()) {
        return false;
    }
    // The map's own == would compare key strings exactly, while find uses the map's canonical
    // ordering. With equal sizes and distinct keys, finding each key on the other side proves that
    // both maps hold the same keys.
    for (const auto& [key, point] : resumePoints) {
        auto found = other.resumePoints.find(key);
        if (found == other.resumePoints.end() || !(found->second == point)) {
            return false;
        }
    }
    return true;
}

namespace {

// ---- Encoding ----

const std::string& checkedText(const std::string& text, const char* what) {
    if (!isValidUTF8(text)) {
        throw std::invalid_argument(std::string("library ") + what + " is not valid UTF-8");
    }
    return text;
}

double checkedNumber(double value, const char* what) {
    // The JSON library would write NaN or infinity as null, which the decoder then rejects as not
    // a number.
    if (!std::isfinite(value)) {
        throw std::invalid_argument(std::string("library ") + what + " is not a finite number");
    }
    return value;
}

Json encodeRecent(const RecentItem& item) {
    Json json = Json::object();
    json["path"] = checkedText(item.path, "path");
    json["displayName"] = checkedText(item.displayName, "display name");
    // An absent value is left out rather than written as null, because the decoder takes a null
    // member as present and of the wrong type.
    if (item.bookmark) {
        json["bookmark"] = base64Encode(*item.bookmark);
    }
    json["lastOpened"] = formatInternetDate(item.lastOpened);
    return json;
}

Json encodeResumePoint(const ResumePoint& point) {
    Json json = Json::object();
    json["position"] = checkedNumber(point.position, "resume position");
    if (point.duration) {
        json["duration"] = checkedNumber(*point.duration, "resume duration");
    }
    json["updated"] = formatInternetDate(point.updated);
    return json;
}

// ---- Decoding ----

[[noreturn]] void fail(const std::string& reason) {
    throw LibraryDecodeError(reason);
}

// The result refers into the parsed tree, so it is valid only while that tree lives.
const Json& member(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) {
        fail(std::string("missing member \"") + key + "\"");
    }
    return *found;
}

// Null here means the member is absent. A member whose value is JSON null still gives a pointer
// and later fails its type check.
const Json* optionalMember(const Json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Json& objectValue(const Json& json, const char* what) {
    if (!json.is_object()) {
        fail(std::string(what) + " is not an object");
    }
    return json;
}

std::string textValue(const Json& json, const char* key) {
    if (!json.is_string()) {
        fail(std::string("\"") + key + "\" is not a string");
    }
    return json.get<std::string>();
}

double numberValue(const Json& json, const char* key) {
    if (!json.is_number()) {
        fail(std::string("\"") + key + "\" is not a number");
    }
    return json.get<double>();
}

// A JSON integer, or a JSON number with an exactly integral value, that fits 64 bits.
std::optional<std::int64_t> integerValue(const Json& json) {
    // Tested first because the library also counts unsigned values as integers, and a value above
    // the signed maximum would wrap to a negative one in the next branch.
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) {
        return json.get<std::int64_t>();
    }
    if (json.is_number_float()) {
        // The parser stores 1.0 and 1e0 as floating point, and both are accepted as 1, while 1.5
        // is not. The range test must come before the cast, which is undefined for values that do
        // not fit.
        const double value = json.get<double>();
        // 2^63 is the first double beyond the signed 64-bit range.
        if (std::trunc(value) == value && value >= -9223372036854775808.0 &&
            value < 9223372036854775808.0) {
            return static_cast<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

LibraryDate dateValue(const Json& json, const char* key) {
    auto date = parseInternetDate(textValue(json, key));
    if (!date) {
        fail(std::string("\"") + key + "\" is not an internet date-time in UTC");
    }
    return *date;
}

RecentItem decodeRecent(const Json& json) {
    objectValue(json, "recent item");
    RecentItem item;
    item.path = textValue(member(json, "path"), "path");
    item.displayName = textValue(member(json, "displayName"), "displayName");
    if (const Json* bookmark = optionalMember(json, "bookmark")) {
        // The decoder's absent result lands in the field itself, so an empty optional here means
        // bad text. An empty string gives a bookmark that is present with no bytes.
        item.bookmark = base64Decode(textValue(*bookmark, "bookmark"));
        if (!item.bookmark) {
            fail("\"bookmark\" is not Base64");
        }
    }
    item.lastOpened = dateValue(member(json, "lastOpened"), "lastOpened");
    return item;
}

ResumePoint decodeResumePoint(const Json& json) {
    objectValue(json, "resume point");
    ResumePoint point;
    point.position = numberValue(member(json, "position"), "position");
    if (const Json* duration = optionalMember(json, "duration")) {
        point.duration = numberValue(*duration, "duration");
    }
    point.updated = dateValue(member(json, "updated"), "updated");
    return point;
}

Json parse(std::string_view text) {
    // No exceptions from the parser: a discarded value marks text that is not JSON.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) {
        fail("not JSON");
    }
    return json;
}

} // namespace

std::string encodeLibraryDocument(const LibraryDocument& document) {
    Json recents = Json::array();
    for (const auto& item : document.recents) {
        recents.push_back(encodeRecent(item));
    }
    Json points = Json::object();
    for (const auto& [key, point] : document.resumePoints) {
        // Resume keys become member names, so they need the same UTF-8 check as the values.
        points[checkedText(key, "resume key")] = encodeResumePoint(point);
    }
    // nlohmann's object keeps its members sorted by name.
    Json json = Json::object();
    json["schemaVersion"] = document.schemaVersion;
    json["recents"] = std::move(recents);
    json["resumePoints"] = std::move(points);
    return json.dump(2) + "\n";
}

LibraryDocument decodeLibraryDocument(std::string_view text) {
    const Json json = parse(text);
    objectValue(json, "document");
    LibraryDocument document;
    auto version = integerValue(member(json, "schemaVersion"));
    if (!version) {
        fail("\"schemaVersion\" is not an integer");
    }
    // Stored as found, without comparing it to currentSchema; whether a version is acceptable is
    // left to the caller.
    document.schemaVersion = *version;
    const Json& recents = member(json, "recents");
    if (!recents.is_array()) {
        fail("\"recents\" is not an array");
    }
    for (const Json& item : recents) {
        document.recents.push_back(decodeRecent(item));
    }
    const Json& points = objectValue(member(json, "resumePoints"), "\"resumePoints\"");
    for (auto it = points.begin(); it != points.end(); ++it) {
        // JSON members with different but canonically equivalent names meet in one map entry. The
        // later one in the JSON object's order supplies the value, and the key keeps the earlier
        // spelling.
        document.resumePoints.insert_or_assign(it.key(), decodeResumePoint(it.value()));
    }
    return document;
}

std::optional<std::int64_t> probeSchemaVersion(std::string_view text) {
    // Does not use parse(), which throws. Looking at one member lets a caller recognise a newer
    // schema even when the rest of the document no longer decodes.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    auto found = json.find("schemaVersion");
    if (found == json.end()) {
        return std::nullopt;
    }
    return integerValue(*found);
}

} // namespace orvanto
