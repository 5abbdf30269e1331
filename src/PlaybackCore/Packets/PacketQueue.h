#pragma once
// Compressed packets waiting, in read order, for the decoder of one stream. Owned by the
// engine and used only on its serial queue.

#include "PlaybackCore/Foundation/FFmpegPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanto {

class PacketQueue {
public:
    PacketQueue() = default;
    ~PacketQueue() { removeAll(); }
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Appends a filled packet and takes ownership of it; a null packet is ignored.
    void push(AVPacketPtr packet);
    // The oldest waiting packet, handed over to the caller; null when the queue is empty.
    AVPacketPtr pop();
    // Frees every waiting packet; the queue is then empty with a byte count of 0.
    void removeAll();

    // Packets waiting.
    std::size_t count() const { return storage_.size() - head_; }
    bool isEmpty() const { return head_ == storage_.size(); }
    // Sum of the `size` fields of the waiting packets, bytes.
    std::int64_t byteCount() const { return byteCount_; }

    // Layout, for tests: array entries (consumed prefix included) and the index of the next
    // packet to hand out.
    std::size_t storageCount() const { return storage_.size(); }
    std::size_t head() const { return head_; }

    // The consumed prefix is dropped once it is longer than this and at least half the array.
    static constexpr std::size_t compactionThreshold = 64;

private:
    void compact();

    // Entries before head_ are null (already handed out); from head_ on they are owned here.
    std::vector<AVPacketPtr> storage_;
    std::size_t head_ = 0;
    std::int64_t byteCount_ = 0;
};

// The one reusable packet the engine reads into before its contents are moved into a queue,
// handed to the subtitle decoder or dropped.
class ScratchPacket {
public:
    // Throws PlaybackError outOfMemory when the packet cannot be allocated.
    ScratchPacket();
    ScratchPacket(const ScratchPacket&) = delete;
    ScratchPacket& operator=(const ScratchPacket&) = delete;

    AVPacket* pointer() const { return packet_.get(); }
    // A new packet holding this packet's contents; this one is left blank. Throws
    // PlaybackError outOfMemory.
    AVPacketPtr takeContents();
    // Drops the contents (av_packet_unref).
    void unref() { av_packet_unref(packet_.get()); }

private:
    AVPacketPtr packet_;
};

} // namespace orvanto
