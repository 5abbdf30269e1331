/*
 * Opens a media file or a block of bytes through FFmpeg and hands out its packets. Both
 * constructors prepare a format context and meet in openAndProbe, which stores it only once
 * opening and probing have succeeded. When the container states no start time, adoptStartTime
 * reads ahead to find one and keeps those packets; readPacket delivers them before reading on, and
 * seek drops them. Times passed to seek count from the start of the media, so the start time is
 * added before FFmpeg sees them.
 */
#include "PlaybackCore/Foundation/Demuxer.h"

#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Foundation/shim.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanto {

// A read-only AVIOContext over bytes held by the caller.
struct Demuxer::MemoryInput {
    // A view, not a copy: the caller's bytes must stay in place as long as reading goes on.
    std::span<const std::uint8_t> bytes;
    std::int64_t position = 0;
    AVIOContext* io = nullptr;

    ~MemoryInput() {
        if (io) {
            // FFmpeg may have replaced the buffer it was given, so the one now in the context is
            // freed; avio_context_free does not free it.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto* self = static_cast<MemoryInput*>(opaque);
        const auto total = static_cast<std::int64_t>(self->bytes.size());
        // May be shorter than asked near the end. With nothing left, the callback must return
        // AVERROR_EOF rather than 0.
        const std::int64_t count = std::min<std::int64_t>(size, total - self->position);
        if (count <= 0) {
            return AVERROR_EOF;
        }
        std::memcpy(buffer, self->bytes.data() + self->position, static_cast<std::size_t>(count));
        self->position += count;
        return static_cast<int>(count);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<MemoryInput*>(opaque);
        const auto total = static_cast<std::int64_t>(self->bytes.size());
        std::int64_t target = 0;
        // AVSEEK_FORCE is a hint that may be combined with any mode, so it is masked off before
        // comparing.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            // A size query answers without moving the position.
            return total;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = self->position + offset;
            break;
        case SEEK_END:
            target = total + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        // Seeking exactly to the end is allowed; the next read then reports the end of file.
        if (target < 0 || target > total) {
            return AVERROR(EINVAL);
        }
        self->position = target;
        return target;
    }
};

// Defined here, where MemoryInput is a complete type, as destroying its unique_ptr requires.
Demuxer::~Demuxer() = default;

Demuxer::Demuxer(std::span<const std::uint8_t> bytes, MediaUrl url,
                 std::shared_ptr<InterruptFlag> interrupt)
    : interrupt_(std::move(interrupt)), url_(std::move(url)),
      memory_(std::make_unique<MemoryInput>()) {
    FFmpegRuntime::configure();
    memory_->bytes = bytes;
    constexpr int bufferSize = 32768;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(bufferSize));
    if (!buffer) {
        throw PlaybackError::outOfMemory();
    }
    memory_->io = avio_alloc_context(buffer, bufferSize, 0, memory_.get(), &MemoryInput::read,
                                     nullptr, &MemoryInput::seek);
    if (!memory_->io) {
        // No context has taken over the buffer yet, so it is freed by hand.
        av_free(buffer);
        throw PlaybackError::outOfMemory();
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        throw PlaybackError::outOfMemory();
    }
    raw->pb = memory_->io;
    // Marks the I/O context as the caller's, so FFmpeg leaves it alone on closing and MemoryInput
    // frees it.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    openAndProbe(raw, nullptr);
}

Demuxer::Demuxer(MediaUrl url, std::shared_ptr<InterruptFlag> interrupt)
    : interrupt_(std::move(interrupt)), url_(std::move(url)) {
    FFmpegRuntime::configure();
    if (!url_.isFile()) {
        throw PlaybackError::unsupportedLocation(url_.absoluteString());
    }
    const std::string path = url_.path().string();
    const std::string name = url_.lastPathComponent();
    if (access(path.c_str(), R_OK) != 0) {
        // If stat succeeds the file exists but cannot be read; otherwise it is reported as not
        // found.
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            throw PlaybackError::permissionDenied(name);
        }
        throw PlaybackError::fileNotFound(name);
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        throw PlaybackError::outOfMemory();
    }
    openAndProbe(raw, path.c_str());
}

void Demuxer::openAndProbe(AVFormatContext* raw, const char* path) {
    const std::string name = url_.lastPathComponent();
    if (interrupt_) {
        pb_interrupt_attach(raw, interrupt_->raw());
    }
    // On failure avformat_open_input frees the context itself.
    int status = avformat_open_input(&raw, path, nullptr, nullptr);
    if (status < 0) {
        // A set interrupt flag takes precedence over the status, so an interrupted open counts as
        // cancelled, not as an unreadable file.
        if (interrupt_ && interrupt_->isSet()) {
            throw PlaybackError::cancelled();
        }
        throw PlaybackError::unreadable(name, FFmpegError(status, "Open"));
    }
    AVFormatInputPtr context(raw);
    status = avformat_find_stream_info(context.get(), nullptr);
    if (status < 0) {
        context.reset();
        if (interrupt_ && interrupt_->isSet()) {
            throw PlaybackError::cancelled();
        }
        throw PlaybackError::unreadable(name, FFmpegError(status, "Read stream info"));
    }
    context_ = std::move(context);
}

std::int64_t Demuxer::startMicroseconds() const {
    return context_->start_time == avNoPTS ? adoptedStart_ : context_->start_time;
}

double Demuxer::startTime() const {
    return static_cast<double>(startMicroseconds()) / avTimeBase;
}

void Demuxer::adoptStartTime(int packetLimit) {
    // Kept packets mean an earlier call has already read ahead; reading again would go further
    // into the file.
    if (context_->start_time != avNoPTS || !keptPackets_.empty()) {
        return;
    }
    for (int i = 0; i < packetLimit; ++i) {
        AVPacketPtr packet = makePacket();
        if (!packet || av_read_frame(context_.get(), packet.get()) < 0) {
            return; // the end, or a failure that reading will meet again
        }
        const AVStream* stream = context_->streams[packet->stream_index];
        const std::int64_t stamp = packet->pts != avNoPTS ? packet->pts : packet->dts;
        const bool coverArt = stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
        // Kept whether or not it has a usable timestamp, so that looking ahead loses no packet.
        keptPackets_.push_back(std::move(packet));
        if (stamp != avNoPTS && !coverArt) {
            // Converts stream units to microseconds: 180,000 in a 1/90000 time base becomes
            // 2,000,000.
            adoptedStart_ = av_rescale_q(stamp, stream->time_base, AVRational{1, AV_TIME_BASE});
            return;
        }
    }
}

int Demuxer::readPacket(AVPacket* packet) {
    while (!keptPackets_.empty()) {
        AVPacketPtr kept = std::move(keptPackets_.front());
        keptPackets_.pop_front();
        // The active streams may have changed since the packet was kept, so packets of streams now
        // discarded are skipped here.
        if (context_->streams[kept->stream_index]->discard < AVDISCARD_ALL) {
            av_packet_move_ref(packet, kept.get());
            return 0;
        }
    }
    return av_read_frame(context_.get(), packet);
}

void Demuxer::setActiveStreams(const std::set<int>& indices) {
    for (unsigned i = 0; i < context_->nb_streams; ++i) {
        context_->streams[i]->discard =
            indices.count(static_cast<int>(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

std::int64_t Demuxer::seekTimestamp(double seconds, std::int64_t containerStartTime) {
    // For 12.5 s in a container starting at 2,000,000, the target is 14,500,000 microseconds.
    double start =
        containerStartTime == avNoPTS ? 0.0 : static_cast<double>(containerStartTime) / avTimeBase;
    // std::round rounds halves away from zero.
    return static_cast<std::int64_t>(std::round((seconds + start) * 1000000.0));
}

void Demuxer::seek(double seconds) {
    // These packets come from the old position and would otherwise be delivered after the seek.
    keptPackets_.clear();
    std::int64_t target = seekTimestamp(seconds, startMicroseconds());
    // Stream -1 makes the timestamps microseconds. With the target also the upper bound, the seek
    // lands at or before it, so decoding can run forward to the wanted time.
    int status = avformat_seek_file(context_.get(), -1, INT64_MIN, target, target, 0);
    if (status < 0) {
        throw FFmpegError(status, "Seek");
    }
}

} // namespace orvanto
