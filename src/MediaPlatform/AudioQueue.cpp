/*
 * Moves each chunk in a cycle of intrusive lists: the free pool, the shared queue, the retained
 * list, the spent list, then back to the pool or deletion. The producer fills what acquire() hands
 * out and push() links it at the tail; the audio thread pulls it into the retained list, where
 * read() may pass over it repeatedly until discardBefore() or a newer flush epoch spends it. Both
 * threads splice the shared and spent lists under the mutex, while the retained list and free pool
 * each belong to one thread and need no lock.
 */
#include "MediaPlatform/AudioQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvanto {

namespace {
// Chunks kept for reuse by the producer: about a second of typical decoder output.
constexpr std::size_t kMaxFreeChunks = 96;

void deleteList(AudioQueue::Chunk* chunk) {
    while (chunk) {
        AudioQueue::Chunk* next = chunk->next;
        delete chunk;
        chunk = next;
    }
}
} // namespace

AudioQueue::~AudioQueue() {
    // The audio thread has stopped by now (the device closes first).
    deleteList(head_);
    deleteList(spent_);
    deleteList(retainedHead_);
    for (Chunk* chunk : free_) {
        delete chunk;
    }
}

// The caller owns the chunk until push(). A recycled one still carries its old startTime and
// samples, so both must be overwritten.
AudioQueue::Chunk* AudioQueue::acquire(std::int64_t frames) {
    reclaim();
    Chunk* chunk = nullptr;
    if (!free_.empty()) {
        chunk = free_.back();
        free_.pop_back();
    } else {
        chunk = new Chunk();
    }
    chunk->next = nullptr;
    chunk->frames = frames;
    chunk->samples.resize(static_cast<std::size_t>(frames) * 2);
    return chunk;
}

void AudioQueue::push(Chunk* chunk) {
    chunk->next = nullptr;
    std::lock_guard lock(mutex_);
    // Stamped under the same lock as the linking, so a flush cannot fall between the two and leave
    // a fresh chunk with an outdated epoch.
    chunk->epoch = epoch_.load(std::memory_order_relaxed);
    if (tail_) {
        tail_->next = chunk;
    } else {
        head_ = chunk;
    }
    tail_ = chunk;
}

void AudioQueue::flush() {
    std::lock_guard lock(mutex_);
    if (tail_) {
        // Splices the whole queue in front of the spent list without walking it. Retained chunks
        // are out of reach here; the new epoch marks them stale for spendStale().
        tail_->next = spent_;
        spent_ = head_;
        head_ = tail_ = nullptr;
    }
    epoch_.fetch_add(1, std::memory_order_release);
}

void AudioQueue::reclaim() {
    Chunk* spent = nullptr;
    {
        // Only the detaching is locked; deleting happens afterwards, so the audio thread never
        // waits for it.
        std::lock_guard lock(mutex_);
        spent = spent_;
        spent_ = nullptr;
    }
    while (spent) {
        Chunk* next = spent->next;
        if (free_.size() < kMaxFreeChunks) {
            free_.push_back(spent);
        } else {
            delete spent;
        }
        spent = next;
    }
}

AudioQueue::Chunk* AudioQueue::pull() {
    Chunk* chunk = nullptr;
    {
        std::lock_guard lock(mutex_);
        chunk = head_;
        if (head_) {
            head_ = head_->next;
            if (!head_) {
                tail_ = nullptr;
            }
        }
    }
    if (chunk) {
        // The link still points into the shared queue, which read() must not follow without the
        // lock.
        chunk->next = nullptr;
        if (retainedTail_) {
            retainedTail_->next = chunk;
        } else {
            retainedHead_ = chunk;
        }
        retainedTail_ = chunk;
    }
    return chunk;
}

// The retained list must not be empty.
void AudioQueue::spendRetainedHead() {
    Chunk* chunk = retainedHead_;
    retainedHead_ = chunk->next;
    if (!retainedHead_) {
        retainedTail_ = nullptr;
    }
    std::lock_guard lock(mutex_);
    chunk->next = spent_;
    spent_ = chunk;
}

void AudioQueue::spendStale() {
    // Chunks are retained in queue order, so those from before a flush come first.
    const std::uint64_t epoch = epoch_.load(std::memory_order_acquire);
    while (retainedHead_ && retainedHead_->epoch != epoch) {
        spendRetainedHead();
    }
}

bool AudioQueue::hasAudio() {
    spendStale();
    if (retainedHead_) {
        return true;
    }
    std::lock_guard lock(mutex_);
    return head_ != nullptr;
}

void AudioQueue::discardBefore(double time, int sampleRate) {
    spendStale();
    // Half a frame of tolerance absorbs floating-point error: at 48000 Hz, 480 frames from 1.0 s
    // end at 1.01 s and are spent when `time` is 1.01, even if the sum lands slightly above it.
    const double halfFrame = 0.5 / sampleRate;
    for (;;) {
        if (!retainedHead_ && !pull()) {
            return;
        }
        const Chunk* chunk = retainedHead_;
        const double end = chunk->startTime + static_cast<double>(chunk->frames) / sampleRate;
        if (end > time + halfFrame) {
            return;
        }
        spendRetainedHead();
    }
}

std::int64_t AudioQueue::read(double startTime, int sampleRate, float* out, std::int64_t frames) {
    spendStale();
    std::int64_t written = 0;
    std::int64_t audible = 0;
    Chunk* chunk = retainedHead_;
    while (written < frames) {
        if (!chunk) {
            chunk = pull();
            if (!chunk) {
                break;
            }
        }
        const double time = startTime + static_cast<double>(written) / sampleRate;
        // Index of the chunk frame due at `time`; rounding keeps back-to-back chunks and
        // back-to-back callbacks exactly contiguous.
        const auto offset =
            static_cast<std::int64_t>(std::llround((time - chunk->startTime) * sampleRate));
        if (offset >= chunk->frames) {
            chunk = chunk->next; // ends before `time`
            continue;
        }
        // The chunk starts later than `time`. With 512 frames wanted and an offset of -480, 480
        // frames of silence are written, then the next pass finds offset 0 and copies 32.
        if (offset < 0) {
            const std::int64_t gap = std::min(-offset, frames - written);
            std::memset(out + 2 * written, 0, static_cast<std::size_t>(gap) * 2 * sizeof(float));
            written += gap;
            continue;
        }
        const std::int64_t n = std::min(chunk->frames - offset, frames - written);
        std::memcpy(out + 2 * written, chunk->samples.data() + 2 * offset,
                    static_cast<std::size_t>(n) * 2 * sizeof(float));
        written += n;
        audible += n;
    }
    if (written < frames) {
        std::memset(out + 2 * written, 0,
                    static_cast<std::size_t>(frames - written) * 2 * sizeof(float));
    }
    return audible;
}

} // namespace orvanto
