#pragma once
// Describes a container that a Demuxer has opened and analysed. Reads only what FFmpeg
// filled in while opening (format context, streams, codec parameters, chapters, tags)
// plus the file size; never reads packets, never opens decoders and never fails: every
// missing value becomes an absent field or a fixed fallback text.
// Stateless; runs on whichever thread owns the demuxer at the time.

#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Media/MediaInfo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace orvanto::MediaProbe {

// The description of the demuxer's file.
MediaInfo info(const Demuxer& demuxer);
// The same for a format context opened elsewhere, with `url` as its file location.
MediaInfo info(const AVFormatContext* context, const MediaUrl& url);

StreamInfo streamInfo(const AVStream* stream, int index);
VideoDetails videoDetails(const AVStream* stream);

// Clockwise degrees (0, 90, 180, 270) from the stream's display matrix; 0 without one.
int rotation(const AVStream* stream);
// The same from a raw display matrix of nine 32-bit values (0 when `size` < 36 or null).
int rotation(const std::uint8_t* matrix, std::size_t size);

// "Progressive", "Interlaced (top first)", "Interlaced (bottom first)"; absent for
// unknown values.
std::optional<std::string> fieldOrderName(int fieldOrder);
// FFmpeg's description of a channel layout ("stereo", "5.1(side)"); absent when none.
std::optional<std::string> describe(const AVChannelLayout& channelLayout);
// Every entry with a non-empty key and value, in the dictionary's order.
std::vector<MetadataTag> tags(const AVDictionary* dictionary);
// The value for `key` in any letter case, when present and not empty.
std::optional<std::string> tag(const std::string& key, const AVDictionary* dictionary);

} // namespace orvanto::MediaProbe
