#pragma once
// Every difference between FFmpeg 5.1 (Debian 12) and newer FFmpeg that the code meets,
// in one place. Call these instead of the version-specific interfaces.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

namespace orvanto::compat {

// The next entry of a dictionary after `previous` (nullptr for the first).
inline const AVDictionaryEntry* dictIterate(const AVDictionary* dict,
                                            const AVDictionaryEntry* previous) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 42, 100)
    return av_dict_iterate(dict, previous);
#else
    return av_dict_get(dict, "", previous, AV_DICT_IGNORE_SUFFIX);
#endif
}

// Side data of a stream's codec parameters (display matrix, mastering display, …):
// stored on the codec parameters since FFmpeg 6.1, on the stream before.
inline const std::uint8_t* streamSideData(const AVStream* stream, enum AVPacketSideDataType type,
                                          std::size_t* size) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    const AVPacketSideData* sd = av_packet_side_data_get(
        stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data, type);
    if (!sd) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = sd->size;
    return sd->data;
#else
    std::size_t length = 0;
    const std::uint8_t* data = av_stream_get_side_data(stream, type, &length);
    if (size)
        *size = data ? length : 0;
    return data;
#endif
}

// The frame's duration in its time base (0 when unknown).
inline std::int64_t frameDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

inline bool frameIsKey(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
    return (frame->flags & AV_FRAME_FLAG_KEY) != 0;
#else
    return frame->key_frame != 0;
#endif
}

inline bool frameIsInterlaced(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
    return (frame->flags & AV_FRAME_FLAG_INTERLACED) != 0;
#else
    return frame->interlaced_frame != 0;
#endif
}

inline bool frameTopFieldFirst(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
    return (frame->flags & AV_FRAME_FLAG_TOP_FIELD_FIRST) != 0;
#else
    return frame->top_field_first != 0;
#endif
}

// Channel count of decoded audio or codec parameters (the channel-layout API exists in 5.1).
inline int channelCount(const AVChannelLayout& layout) {
    return layout.nb_channels;
}

// Declares the context's get_buffer2 callback safe to call from the decoder's own threads.
// Before libavcodec 60 a frame-threaded decoder otherwise runs a custom callback on the
// thread that sends packets, making every packet submission wait for it; from 60 on every
// callback must be thread-safe and the field is gone.
inline void markCallbacksThreadSafe(AVCodecContext* context) {
#if LIBAVCODEC_VERSION_MAJOR < 60
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#else
    (void)context;
#endif
}

} // namespace orvanto::compat
