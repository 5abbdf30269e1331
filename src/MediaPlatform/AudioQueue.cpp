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
    delete current_;
    for (Chunk* chunk : free_) {
        delete chunk;
    }
}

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
        tail_->next = spent_;
        spent_ = head_;
        head_ = tail_ = nullptr;
    }
    epoch_.fetch_add(1, std::memory_order_release);
}

void AudioQueue::reclaim() {
    Chunk* spent = nullptr;
    {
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

AudioQueue::Chunk* AudioQueue::nextChunk() {
    if (current_ && current_->epoch != epoch_.load(std::memory_order_acquire)) {
        spend(current_);
        current_ = nullptr;
    }
    if (!current_) {
        std::lock_guard lock(mutex_);
        current_ = head_;
        if (head_) {
            head_ = head_->next;
            if (!head_) {
                tail_ = nullptr;
            }
        }
    }
    return current_;
}

void AudioQueue::spend(Chunk* chunk) {
    std::lock_guard lock(mutex_);
    chunk->next = spent_;
    spent_ = chunk;
}

std::int64_t AudioQueue::read(double startTime, int sampleRate, float* out, std::int64_t frames) {
    std::int64_t written = 0;
    std::int64_t audible = 0;
    while (written < frames) {
        Chunk* chunk = nextChunk();
        if (!chunk) {
            break;
        }
        const double time = startTime + static_cast<double>(written) / sampleRate;
        // Index of the chunk frame due at `time`; rounding keeps back-to-back chunks and
        // back-to-back callbacks exactly contiguous.
        const auto offset =
            static_cast<std::int64_t>(std::llround((time - chunk->startTime) * sampleRate));
        if (offset >= chunk->frames) {
            spend(chunk); // entirely in the past
            current_ = nullptr;
            continue;
        }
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
        if (offset + n == chunk->frames) {
            spend(chunk);
            current_ = nullptr;
        }
    }
    if (written < frames) {
        std::memset(out + 2 * written, 0,
                    static_cast<std::size_t>(frames - written) * 2 * sizeof(float));
    }
    return audible;
}

} // namespace orvanto
