#pragma once
// The description of one opened media file: container, streams, chapters and tags.
// Plain values built once by MediaProbe and then only read; copied freely between the
// engine's queue and the main thread, compared field by field.

#include "PlaybackCore/Foundation/MediaUrl.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto {

enum class StreamKind { video, audio, subtitle, attachment, data, unknown };

// "video", "audio", "subtitle", "attachment", "data", "unknown".
std::string_view rawValue(StreamKind kind);
// The kind whose text value is `text`; nothing for any other text.
std::optional<StreamKind> streamKindFromRawValue(std::string_view text);
// The text value with its first letter in upper case: "Video", "Audio", "Subtitle", …
std::string capitalizedName(StreamKind kind);

enum class DynamicRange { sdr, hdr10, hlg, dolbyVision };

// "SDR", "HDR10", "HLG", "Dolby Vision".
std::string_view rawValue(DynamicRange range);
std::optional<DynamicRange> dynamicRangeFromRawValue(std::string_view text);
// True for every range except SDR.
bool isHDR(DynamicRange range);

// One container-level tag, in the container's order.
struct MetadataTag {
    std::string key;
    std::string value;

    bool operator==(const MetadataTag&) const = default;
};

struct Chapter {
    int id = 0; // 0-based position in the container's chapter list
    std::string title;
    double start = 0; // seconds from the start of the presentation, never negative
    double end = 0;

    bool operator==(const Chapter&) const = default;
};

// Picture size in display units (pixel aspect and rotation applied).
struct DisplaySize {
    double width = 0;
    double height = 0;

    bool operator==(const DisplaySize&) const = default;
};

struct VideoDetails {
    int width = 0; // coded size, pixels
    int height = 0;
    double sampleAspectRatio = 1; // pixel width ÷ pixel height; 1 when the file gives none
    std::optional<double> frameRate;
    std::optional<std::string> pixelFormat; // e.g. yuv420p10le
    std::optional<int> bitDepth;            // bits of the first colour component
    std::optional<std::string> colorPrimaries;
    std::optional<std::string> colorTransfer;
    std::optional<std::string> colorMatrix;
    std::optional<std::string> colorRange; // "Full" or "Limited"
    DynamicRange dynamicRange = DynamicRange::sdr;
    int rotation = 0; // clockwise degrees to show the picture upright: 0, 90, 180, 270
    std::optional<std::string> fieldOrder;

    // Pixel aspect applied to the width (ratios ≤ 0 count as 1), then rotation.
    DisplaySize displaySize() const;
    // "8K", "4K", "1440p", "1080p", "720p" or "SD" from the upright coded size.
    std::string resolutionClass() const;

    bool operator==(const VideoDetails&) const = default;
};

struct AudioDetails {
    int sampleRate = 0; // Hz
    int channels = 0;
    std::optional<std::string> channelLayout; // e.g. "stereo", "5.1(side)"
    std::optional<std::string> sampleFormat;  // e.g. "fltp"
    std::optional<int> bitsPerSample;

    bool operator==(const AudioDetails&) const = default;
};

struct SubtitleDetails {
    bool isTextBased = false;

    bool operator==(const SubtitleDetails&) const = default;
};

struct StreamInfo {
    int index = 0; // container index; the stream's identity
    StreamKind kind = StreamKind::unknown;
    std::string codecName = "unknown";
    std::string codecLongName = "Unknown codec";
    std::optional<std::string> profile;
    std::optional<std::int64_t> bitRate; // bits per second
    std::optional<std::string> language; // as stored in the file; never "und"
    std::optional<std::string> title;
    bool isDefault = false;
    bool isForced = false;
    bool isAttachedPicture = false;
    std::optional<VideoDetails> video;       // exactly for video streams
    std::optional<AudioDetails> audio;       // exactly for audio streams
    std::optional<SubtitleDetails> subtitle; // exactly for subtitle streams

    int id() const { return index; }
    // The audio and subtitle menu label, e.g. "English — Commentary (AAC stereo)".
    // `number` is the 1-based position among the streams of this kind; the language is
    // named in the user's locale.
    std::string menuLabel(int number) const;

    bool operator==(const StreamInfo&) const = default;
};

struct MediaInfo {
    std::string fileName;
    std::string filePath;                 // file-system path, not percent-encoded
    std::optional<std::int64_t> fileSize; // bytes
    std::string containerName = "Unknown";
    std::string containerShortName = "unknown";
    std::optional<double> duration;             // seconds
    std::optional<std::int64_t> overallBitRate; // bits per second
    std::vector<MetadataTag> metadata;
    std::vector<StreamInfo> streams;
    std::vector<Chapter> chapters;

    // Video streams that are not attached pictures (cover art), in stream order.
    std::vector<StreamInfo> videoStreams() const;
    std::vector<StreamInfo> audioStreams() const;
    std::vector<StreamInfo> subtitleStreams() const;
    // The value of the first tag whose key is "title" in any letter case.
    std::optional<std::string> title() const;

    // Opens `url` with its own demuxer and interrupt flag and describes it. Throws the
    // demuxer's PlaybackError when the file cannot be opened.
    static MediaInfo probe(const MediaUrl& url);

    // The copyable plain-text report: lines joined by line feeds, none after the last.
    std::string reportText() const;

    bool operator==(const MediaInfo&) const = default;
};

} // namespace orvanto

template <>
struct std::hash<orvanto::MetadataTag> {
    std::size_t operator()(const orvanto::MetadataTag& tag) const noexcept {
        std::size_t a = std::hash<std::string>{}(tag.key);
        std::size_t b = std::hash<std::string>{}(tag.value);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
