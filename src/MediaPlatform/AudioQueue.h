#pragma once
// Internal to the audio renderer: the hand-over of PCM from the engine's queue to the audio
// thread. Audio arrives as chunks of interleaved stereo float frames at the device rate, each
// stamped with the media time of its first frame.
//
// Threads: push(), flush() and reclaim() belong to one producer thread (the engine's queue);
// read() belongs to the audio thread. They share one lock held only for O(1) list splices.
// The audio thread never allocates or frees: chunks it has finished with go to a "spent" list
// that the producer recycles.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orvanto {

class AudioQueue {
public:
    struct Chunk {
        Chunk* next = nullptr;
        double startTime = 0;    // media seconds of the first frame
        std::int64_t frames = 0; // valid frames in `samples`
        std::uint64_t epoch = 0; // flush epoch it was queued in
        std::vector<float> samples;
    };

    AudioQueue() = default;
    ~AudioQueue();
    AudioQueue(const AudioQueue&) = delete;
    AudioQueue& operator=(const AudioQueue&) = delete;

    // --- Producer ---
    // A chunk with room for `frames` frames, recycled when possible.
    Chunk* acquire(std::int64_t frames);
    void push(Chunk* chunk);
    // Drops everything queued. The audio thread lets go of the chunk it is reading at its
    // next read().
    void flush();
    // Takes back chunks the audio thread has finished with.
    void reclaim();

    // Changes with every flush(); any thread.
    std::uint64_t epoch() const { return epoch_.load(std::memory_order_acquire); }

    // --- Audio thread ---
    // Fills `frames` frames at `sampleRate` with the queued audio whose media time is
    // `startTime` + i / sampleRate for frame i; silence where none is due. Audio before
    // `startTime` is dropped. Returns the number of frames that came from queued audio.
    std::int64_t read(double startTime, int sampleRate, float* out, std::int64_t frames);

private:
    Chunk* nextChunk();   // audio thread
    void spend(Chunk* c); // audio thread

    std::mutex mutex_;
    Chunk* head_ = nullptr;               // guarded by mutex_
    Chunk* tail_ = nullptr;               // guarded by mutex_
    Chunk* spent_ = nullptr;              // guarded by mutex_
    std::atomic<std::uint64_t> epoch_{0}; // written under mutex_ by flush()

    Chunk* current_ = nullptr; // audio thread only

    std::vector<Chunk*> free_; // producer only
};

} // namespace orvanto
