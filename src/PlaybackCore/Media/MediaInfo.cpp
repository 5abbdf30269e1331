/*
 * Derives display facts and stream lists from media details already stored in the structures; it
 * opens no file. Two constant tables translate stream kinds and dynamic ranges to text and back,
 * and the stream kind names also feed the fallback menu label. The stream lists are filtered
 * copies in their original order, made anew on each call. Menu labels combine the stream's own
 * fields with texts from MediaFormatting.
 */
#include "PlaybackCore/Media/MediaInfo.h"

#include "PlaybackCore/Media/MediaFormatting.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvanto {

namespace {

// One table serves both directions, so a name written by rawValue is read back as the same kind. A
// new enumerator needs an entry here, or its name is empty.
constexpr std::array<std::pair<StreamKind, std::string_view>, 6> streamKindNames{{
    {StreamKind::video, "video"},
    {StreamKind::audio, "audio"},
    {StreamKind::subtitle, "subtitle"},
    {StreamKind::attachment, "attachment"},
    {StreamKind::data, "data"},
    {StreamKind::unknown, "unknown"},
}};

constexpr std::array<std::pair<DynamicRange, std::string_view>, 4> dynamicRangeNames{{
    {DynamicRange::sdr, "SDR"},
    {DynamicRange::hdr10, "HDR10"},
    {DynamicRange::hlg, "HLG"},
    {DynamicRange::dolbyVision, "Dolby Vision"},
}};

template <typename Enum, std::size_t N>
std::string_view nameOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
    for (const auto& [entry, name] : table) {
        if (entry == value) {
            return name;
        }
    }
    // Reached for a value with no entry. Found names are views of string literals, so callers may
    // keep them.
    return {};
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, std::string_view>, N>& table,
                            std::string_view text) {
    for (const auto& [entry, name] : table) {
        // The text must match exactly, including letter case: "hdr10" does not find HDR10.
        if (name == text) {
            return entry;
        }
    }
    return std::nullopt;
}

std::vector<StreamInfo> streamsWhere(const std::vector<StreamInfo>& streams, auto predicate) {
    std::vector<StreamInfo> result;
    std::copy_if(streams.begin(), streams.end(), std::back_inserter(result), predicate);
    return result;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowerCased(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

std::string_view rawValue(StreamKind kind) {
    return nameOf(streamKindNames, kind);
}

std::optional<StreamKind> streamKindFromRawValue(std::string_view text) {
    return valueOf(streamKindNames, text);
}

std::string_view rawValue(DynamicRange range) {
    return nameOf(dynamicRangeNames, range);
}

std::optional<DynamicRange> dynamicRangeFromRawValue(std::string_view text) {
    return valueOf(dynamicRangeNames, text);
}

bool isHDR(DynamicRange range) {
    return range != DynamicRange::sdr;
}

std::string capitalizedName(StreamKind kind) {
    std::string text(rawValue(kind));
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

DisplaySize VideoDetails::displaySize() const {
    // A ratio of zero or below, or NaN, counts as square pixels.
    double aspect = sampleAspectRatio > 0 ? sampleAspectRatio : 1.0;
    double displayWidth = aspect * width;
    // Quarter turns swap the sides, and negative angles work too, since -90 % 180 is not 0. A
    // 720x576 picture with ratio 16/15 is 768x576 upright and 576x768 when turned by 90.
    if (rotation % 180 == 0) {
        return {displayWidth, static_cast<double>(height)};
    }
    return {static_cast<double>(height), displayWidth};
}

std::string VideoDetails::resolutionClass() const {
    // Works on stored pixels, without the sample aspect ratio. A 1080x1920 picture turned by 90
    // counts as 1920x1080 and reads 1080p.
    bool upright = rotation % 180 == 0;
    int uprightWidth = upright ? width : height;
    int uprightHeight = upright ? height : width;
    // Width is tested before height, so a wide 3840x1600 picture is 4K although its height alone
    // would give 1440p. The tests must run from largest to smallest, as the first match wins.
    if (uprightWidth >= 7680) {
        return "8K";
    }
    if (uprightWidth >= 3800) {
        return "4K";
    }
    if (uprightHeight >= 1400) {
        return "1440p";
    }
    if (uprightHeight >= 1000) {
        return "1080p";
    }
    if (uprightHeight >= 700) {
        return "720p";
    }
    return "SD";
}

std::string StreamInfo::menuLabel(int number) const {
    std::vector<std::string> parts;
    if (language) {
        parts.push_back(MediaFormatting::languageDisplayName(*language));
    }
    // A title equal to the language name is skipped, so "English" does not appear twice.
    if (title && !title->empty() && std::find(parts.begin(), parts.end(), *title) == parts.end()) {
        parts.push_back(*title);
    }
    // Only a stream with neither language nor usable title needs the caller's number, as in "Audio
    // 2".
    if (parts.empty()) {
        parts.push_back(capitalizedName(kind) + " " + std::to_string(number));
    }

    std::string detail = MediaFormatting::codecDisplayName(codecName);
    if (audio) {
        detail += " " + MediaFormatting::channelSummary(audio->channels);
    }
    if (subtitle && !subtitle->isTextBased) {
        detail += ", image-based";
    }

    std::string label;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            label += " \u2014 ";
        }
        label += parts[i];
    }
    // An English track titled Commentary, in ac3 with six channels, reads "English — Commentary
    // (AC-3 5.1)" in an English locale.
    return label + " (" + detail + ")";
}

std::vector<StreamInfo> MediaInfo::videoStreams() const {
    return streamsWhere(streams, [](const StreamInfo& s) {
        // Attached pictures, such as cover art, are stored as video streams but are not listed as
        // video.
        return s.kind == StreamKind::video && !s.isAttachedPicture;
    });
}

std::vector<StreamInfo> MediaInfo::audioStreams() const {
    return streamsWhere(streams, [](const StreamInfo& s) { return s.kind == StreamKind::audio; });
}

std::vector<StreamInfo> MediaInfo::subtitleStreams() const {
    return streamsWhere(streams,
                        [](const StreamInfo& s) { return s.kind == StreamKind::subtitle; });
}

std::optional<std::string> MediaInfo::title() const {
    for (const auto& tag : metadata) {
        // Key case is ignored, so "TITLE" matches too. The first match wins, even when its value
        // is empty.
        if (lowerCased(tag.key) == "title") {
            return tag.value;
        }
    }
    return std::nullopt;
}

} // namespace orvanto
