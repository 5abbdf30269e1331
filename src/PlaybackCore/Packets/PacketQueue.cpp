#include "PlaybackCore/Packets/PacketQueue.h"

#include "PlaybackCore/Foundation/PlaybackError.h"

namespace orvanto {

void PacketQueue::push(AVPacketPtr packet) {
    if (!packet) {
        return;
    }
    byteCount_ += packet->size;
    storage_.push_back(std::move(packet));
}

AVPacketPtr PacketQueue::pop() {
    if (isEmpty()) {
        return nullptr;
    }
    AVPacketPtr packet = std::move(storage_[head_]);
    ++head_;
    byteCount_ -= packet->size;
    compact();
    return packet;
}

void PacketQueue::removeAll() {
    // Packets from head_ on are freed by their owners as the array is cleared; the entries
    // before head_ are already null.
    storage_.clear();
    head_ = 0;
    byteCount_ = 0;
}

// Erasing the consumed prefix shifts the array; doing it only when the prefix is longer than
// the threshold and at least half the array bounds the array's growth while it is consumed
// from the front and spreads the cost over at least 64 removals.
void PacketQueue::compact() {
    if (head_ <= compactionThreshold || storage_.size() >= 2 * head_) {
        return;
    }
    storage_.erase(storage_.begin(), storage_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
}

ScratchPacket::ScratchPacket() : packet_(makePacket()) {
    if (!packet_) {
        throw PlaybackError::outOfMemory();
    }
}

AVPacketPtr ScratchPacket::takeContents() {
    AVPacketPtr packet = makePacket();
    if (!packet) {
        throw PlaybackError::outOfMemory();
    }
    av_packet_move_ref(packet.get(), packet_.get());
    return packet;
}

} // namespace orvanto
