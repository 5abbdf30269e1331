#pragma once
// An opened, probed container. Packets are read from context() by its owner on the
// owner's queue; only the interrupt flag crosses threads.

#include "PlaybackCore/Foundation/FFmpegPtr.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/MediaUrl.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <span>

namespace orvanto {

class Demuxer {
public:
    // Opens and probes `url`. Throws PlaybackError: unsupportedLocation, fileNotFound,
    // permissionDenied, outOfMemory, cancelled (flag set during open/probe) or unreadable.
    Demuxer(MediaUrl url, std::shared_ptr<InterruptFlag> interrupt);
    // Opens and probes a container held in memory (`bytes` must outlive the demuxer); `url`
    // only names it. Throws PlaybackError outOfMemory, cancelled or unreadable.
    Demuxer(std::span<const std::uint8_t> bytes, MediaUrl url,
            std::shared_ptr<InterruptFlag> interrupt);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    AVFormatContext* context() const { return context_.get(); }
    const MediaUrl& url() const { return url_; }
    const std::shared_ptr<InterruptFlag>& interrupt() const { return interrupt_; }

    // The container's start time in seconds (0 when unknown), or the one adoptStartTime()
    // found.
    double startTime() const;
    // For a container that states no start time (a damaged file can lose it while its
    // packets still carry timestamps of an hour or more): reads ahead to the first packet
    // with a timestamp, at most `packetLimit` packets, and takes its time as the start, so
    // times on the file's timeline begin near zero. The packets read are kept for
    // readPacket(). Does nothing when the container has a start time.
    void adoptStartTime(int packetLimit = 32);

    // The next packet, as av_read_frame() gives it (and with its results); packets kept by
    // adoptStartTime() come first, except those of streams discarded since.
    int readPacket(AVPacket* packet);

    // Streams in `indices` are delivered (AVDISCARD_DEFAULT), all others discarded.
    void setActiveStreams(const std::set<int>& indices);
    // Seeks every stream to the nearest seek point at or before `seconds` (file timeline,
    // start time already subtracted) and drops any kept packets. Throws FFmpegError "Seek".
    void seek(double seconds);
    // The microsecond timestamp seek(seconds) asks FFmpeg for.
    static std::int64_t seekTimestamp(double seconds, std::int64_t containerStartTime);

private:
    struct MemoryInput;
    // Opens `raw` (freed by FFmpeg on failure) at `path` and probes it.
    void openAndProbe(AVFormatContext* raw, const char* path);

    // The start in AV_TIME_BASE units: the container's, else the adopted one.
    std::int64_t startMicroseconds() const;

    // Declared first so the flag outlives the context that polls it.
    std::shared_ptr<InterruptFlag> interrupt_;
    MediaUrl url_;
    // The reader of an in-memory container; declared before the context that reads from it.
    std::unique_ptr<MemoryInput> memory_;
    AVFormatInputPtr context_;
    std::int64_t adoptedStart_ = 0; // in AV_TIME_BASE units; used when the container has none
    std::deque<AVPacketPtr> keptPackets_;
};

} // namespace orvanto
