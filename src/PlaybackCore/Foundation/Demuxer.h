#pragma once
// An opened, probed container. Packets are read from context() by its owner on the
// owner's queue; only the interrupt flag crosses threads.

#include "PlaybackCore/Foundation/FFmpegPtr.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/MediaUrl.h"

#include <memory>
#include <set>

namespace orvanto {

class Demuxer {
public:
    // Opens and probes `url`. Throws PlaybackError: unsupportedLocation, fileNotFound,
    // permissionDenied, outOfMemory, cancelled (flag set during open/probe) or unreadable.
    Demuxer(MediaUrl url, std::shared_ptr<InterruptFlag> interrupt);
    ~Demuxer() = default;
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    AVFormatContext* context() const { return context_.get(); }
    const MediaUrl& url() const { return url_; }
    const std::shared_ptr<InterruptFlag>& interrupt() const { return interrupt_; }

    // The container's start time in seconds (0 when unknown).
    double startTime() const;

    // Streams in `indices` are delivered (AVDISCARD_DEFAULT), all others discarded.
    void setActiveStreams(const std::set<int>& indices);
    // Seeks every stream to the nearest seek point at or before `seconds` (file timeline,
    // start time already subtracted). Throws FFmpegError "Seek".
    void seek(double seconds);
    // The microsecond timestamp seek(seconds) asks FFmpeg for.
    static std::int64_t seekTimestamp(double seconds, std::int64_t containerStartTime);

private:
    // Declared first so the flag outlives the context that polls it.
    std::shared_ptr<InterruptFlag> interrupt_;
    MediaUrl url_;
    AVFormatInputPtr context_;
};

} // namespace orvanto
