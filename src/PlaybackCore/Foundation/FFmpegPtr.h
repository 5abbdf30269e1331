/*
 * Ties FFmpeg's C free functions to std::unique_ptr through stateless deleters, so ownership can
 * be moved but not copied and early returns or exceptions need no clean-up code.
 */
#pragma once
// Owning smart pointers for FFmpeg objects: each frees its object with the matching
// FFmpeg call when it goes out of scope.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace orvanto {

// av_frame_free() takes the address of a pointer in order to null it. Here that nulls only the
// parameter, which is enough because unique_ptr gives up its own copy.
struct AVFrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct AVPacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct AVCodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
// For input contexts only. An I/O context supplied by the caller is not closed here and stays the
// caller's to free.
struct AVFormatInputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// Drops one reference; the data lives on while other references exist.
struct AVBufferRefDeleter {
    void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};
struct SwsContextDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrContextDeleter {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct AVDictionaryDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using AVFramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;
using AVPacketPtr = std::unique_ptr<AVPacket, AVPacketDeleter>;
using AVCodecContextPtr = std::unique_ptr<AVCodecContext, AVCodecContextDeleter>;
using AVFormatInputPtr = std::unique_ptr<AVFormatContext, AVFormatInputDeleter>;
using AVBufferRefPtr = std::unique_ptr<AVBufferRef, AVBufferRefDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

// Empty when the allocation fails, so test the result before use.
inline AVFramePtr makeFrame() {
    return AVFramePtr(av_frame_alloc());
}
inline AVPacketPtr makePacket() {
    return AVPacketPtr(av_packet_alloc());
}

} // namespace orvanto
