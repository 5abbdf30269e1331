/*
 * Turns the structures FFmpeg filled in while opening a container into a plain MediaInfo value.
 * MediaInfo::probe opens a demuxer and passes it to info, which takes name, path and size from the
 * URL, then walks streams, chapters, format names and tags. streamInfo describes one stream and
 * adds the detail block that fits its kind. FFmpeg strings pass through ffmpegText, which makes
 * null and empty text equally absent, so each caller picks its own fallback. Nothing in the result
 * points into FFmpeg memory, so it stays valid after the context is closed.
 */
#include "PlaybackCore/Media/MediaProbe.h"

#include "PlaybackCore/Foundation/FFmpegCompat.h"
#include "PlaybackCore/Media/ProbeText.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

#include <unicode/unistr.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/samplefmt.h>
}

namespace orvanto {

namespace probe_detail {

std::optional<std::string> ffmpegText(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return std::nullopt;
    }
    // toUTF8String appends to its argument, so the string has to start empty. The detour through
    // UTF-16 is what swaps malformed bytes for the replacement character.
    std::string repaired;
    icu::UnicodeString::fromUTF8(text).toUTF8String(repaired);
    return repaired;
}

} // namespace probe_detail

namespace MediaProbe {

using probe_detail::ffmpegText;

namespace {

// Values outside the five listed types, FFmpeg's own "unknown" included, end in the default case,
// so a damaged type never stops the probe.
StreamKind kindOf(AVMediaType type) {
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return StreamKind::video;
    case AVMEDIA_TYPE_AUDIO:
        return StreamKind::audio;
    case AVMEDIA_TYPE_DATA:
        return StreamKind::data;
    case AVMEDIA_TYPE_SUBTITLE:
        return StreamKind::subtitle;
    case AVMEDIA_TYPE_ATTACHMENT:
        return StreamKind::attachment;
    default:
        return StreamKind::unknown;
    }
}

AudioDetails audioDetails(const AVCodecParameters* parameters) {
    AudioDetails audio;
    audio.sampleRate = parameters->sample_rate;
    audio.channels = compat::channelCount(parameters->ch_layout);
    audio.channelLayout = describe(parameters->ch_layout);
    // A format FFmpeg does not know, such as -1 for "none", has a null name, which becomes an
    // absent field.
    audio.sampleFormat =
        ffmpegText(av_get_sample_fmt_name(static_cast<AVSampleFormat>(parameters->format)));
    // FFmpeg leaves 0 here when the depth is not known; 0 must not be shown as a real depth.
    if (parameters->bits_per_raw_sample > 0) {
        audio.bitsPerSample = parameters->bits_per_raw_sample;
    }
    return audio;
}

// Chapter times are moved so that the presentation starts at 0. With a time base of 1/1000, a
// start of 65000 and a container start of 5.0 s, the chapter starts at 60.0 s. Times before the
// container start are clamped to 0.
Chapter chapterAt(const AVChapter* chapter, int position, double containerStart) {
    const double timeBase = secondsPerTick(chapter->time_base);
    Chapter result;
    result.id = position;
    result.start = std::max(0.0, timeBase * static_cast<double>(chapter->start) - containerStart);
    result.end = std::max(0.0, timeBase * static_cast<double>(chapter->end) - containerStart);
    // The fallback title counts from 1 while the id counts from 0: the chapter at position 0
    // without a title becomes "Chapter 1".
    result.title =
        tag("title", chapter->metadata).value_or("Chapter " + std::to_string(position + 1));
    return result;
}

std::optional<std::int64_t> fileSizeAt(const MediaUrl& url) {
    if (!url.isFile()) {
        return std::nullopt;
    }
    std::error_code error;
    // The error_code overload reports a missing or unreadable file without throwing, so the size
    // is simply absent.
    auto size = std::filesystem::file_size(url.path(), error);
    if (error) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(size);
}

std::string filePathOf(const MediaUrl& url) {
    if (!url.isFile()) {
        return {};
    }
    std::error_code error;
    auto absolute = std::filesystem::absolute(url.path(), error);
    // Normalising is purely textual: "/a/b/../c.mkv" becomes "/a/c.mkv" and symbolic links are not
    // resolved. If no absolute path can be formed, the path is kept as given.
    return (error ? url.path() : absolute.lexically_normal()).string();
}

} // namespace

MediaInfo info(const Demuxer& demuxer) {
    return info(demuxer.context(), demuxer.url());
}

MediaInfo info(const AVFormatContext* context, const MediaUrl& url) {
    MediaInfo result;
    // The fields that need only the URL are set first, so a null context still yields a name, path
    // and size.
    result.fileName = url.lastPathComponent();
    result.filePath = filePathOf(url);
    result.fileSize = fileSizeAt(url);
    if (context == nullptr) {
        return result;
    }

    if (context->streams != nullptr) {
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            if (context->streams[i] != nullptr) {
                // The container index is passed on, not the position in the result. If entry 1 is
                // null, the next stream keeps index 2 although it is second in the vector.
                result.streams.push_back(streamInfo(context->streams[i], static_cast<int>(i)));
            }
        }
    }

    // Context times count microseconds, so a start_time of 1400000 gives 1.4 s. An unset start
    // counts as 0, which leaves chapter times unshifted.
    double containerStart = context->start_time == avNoPTS
                                ? 0.0
                                : static_cast<double>(context->start_time) / avTimeBase;
    if (context->chapters != nullptr) {
        for (unsigned i = 0; i < context->nb_chapters; ++i) {
            if (context->chapters[i] != nullptr) {
                result.chapters.push_back(
                    chapterAt(context->chapters[i], static_cast<int>(i), containerStart));
            }
        }
    }

    const AVInputFormat* format = context->iformat;
    auto longName = format ? ffmpegText(format->long_name) : std::nullopt;
    auto shortName = format ? ffmpegText(format->name) : std::nullopt;
    // The long name falls back to the short one before the fixed text is used.
    result.containerName = longName.value_or(shortName.value_or("Unknown"));
    result.containerShortName = shortName.value_or("unknown");

    // Zero, negative and unset durations stay absent, so a reader can tell "not known" from a
    // length.
    if (context->duration >= 1 && context->duration != avNoPTS) {
        result.duration = static_cast<double>(context->duration) / avTimeBase;
    }
    if (context->bit_rate > 0) {
        result.overallBitRate = context->bit_rate;
    }
    result.metadata = tags(context->metadata);
    return result;
}

StreamInfo streamInfo(const AVStream* stream, int index) {
    StreamInfo info;
    info.index = index;
    const AVCodecParameters* parameters = stream->codecpar;
    // Without codec parameters only the index is set; the other fields keep their defaults, and
    // tags and flags are not read.
    if (parameters == nullptr) {
        return info;
    }
    info.kind = kindOf(parameters->codec_type);

    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
    auto descriptorName = descriptor ? ffmpegText(descriptor->name) : std::nullopt;
    // FFmpeg names the absence of a codec "none"; a stream without a codec (a timecode
    // track, an attachment of unknown type) has no codec name to show.
    auto idName = parameters->codec_id == AV_CODEC_ID_NONE
                      ? std::nullopt
                      : ffmpegText(avcodec_get_name(parameters->codec_id));
    // The descriptor's name comes first, then the name FFmpeg derives from the id, then "unknown".
    info.codecName = descriptorName.value_or(idName.value_or("unknown"));
    info.codecLongName =
        (descriptor ? ffmpegText(descriptor->long_name) : std::nullopt).value_or("Unknown codec");
    info.profile = ffmpegText(avcodec_profile_name(parameters->codec_id, parameters->profile));
    if (parameters->bit_rate > 0) {
        info.bitRate = parameters->bit_rate;
    }

    info.language = tag("language", stream->metadata);
    // "und" is the standard code for an undetermined language and is treated like a missing tag.
    // An absent language compares unequal here and passes through.
    if (info.language == "und") {
        info.language.reset();
    }
    info.title = tag("title", stream->metadata);

    info.isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
    info.isForced = (stream->disposition & AV_DISPOSITION_FORCED) != 0;
    info.isAttachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;

    // Fills at most one detail block, chosen by kind. Cover art is a video stream too, so it also
    // gets video details.
    switch (info.kind) {
    case StreamKind::subtitle:
        // The codec descriptor decides whether the subtitles are text; without a descriptor they
        // count as not text.
        info.subtitle =
            SubtitleDetails{descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_TEXT_SUB)};
        break;
    case StreamKind::audio:
        info.audio = audioDetails(parameters);
        break;
    case StreamKind::video:
        info.video = videoDetails(stream);
        break;
    default:
        break;
    }
    return info;
}

std::optional<std::string> describe(const AVChannelLayout& channelLayout) {
    // A layout of unspecified order holds only a channel count, which FFmpeg words as
    // "N channels" ("1 channels"): that is no description of a layout.
    if (channelLayout.order == AV_CHANNEL_ORDER_UNSPEC) {
        return std::nullopt;
    }
    std::array<char, 128> buffer{};
    // A negative result is an error. A result larger than the buffer means the text was cut to
    // fit, and the cut text is still used.
    if (av_channel_layout_describe(&channelLayout, buffer.data(), buffer.size()) <= 0) {
        return std::nullopt;
    }
    buffer.back() = '\0';
    return ffmpegText(buffer.data());
}

std::vector<MetadataTag> tags(const AVDictionary* dictionary) {
    std::vector<MetadataTag> result;
    if (dictionary == nullptr) {
        return result;
    }
    // Passing null fetches the first entry, and passing the previous entry fetches the one after
    // it. Repeated keys therefore each give a tag of their own.
    for (const AVDictionaryEntry* entry = compat::dictIterate(dictionary, nullptr);
         entry != nullptr; entry = compat::dictIterate(dictionary, entry)) {
        auto key = ffmpegText(entry->key);
        auto value = ffmpegText(entry->value);
        if (key && value) {
            result.push_back({std::move(*key), std::move(*value)});
        }
    }
    return result;
}

std::optional<std::string> tag(const std::string& key, const AVDictionary* dictionary) {
    if (dictionary == nullptr) {
        return std::nullopt;
    }
    // Flags 0: case-insensitive key match, first entry wins.
    const AVDictionaryEntry* entry = av_dict_get(dictionary, key.c_str(), nullptr, 0);
    return entry ? ffmpegText(entry->value) : std::nullopt;
}

} // namespace MediaProbe

MediaInfo MediaInfo::probe(const MediaUrl& url) {
    // The demuxer lives only for this call, and the description is complete before it is
    // destroyed. The interrupt flag is new, so it is not shared with a demuxer used for playback.
    Demuxer demuxer(url, std::make_shared<InterruptFlag>());
    return MediaProbe::info(demuxer);
}

} // namespace orvanto
