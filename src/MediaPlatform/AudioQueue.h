#pragma once
// Internal to the audio renderer: the hand-over of PCM from the engine's queue to the audio
// thread. Audio arrives as chunks of interleaved stereo float frames at the device rate, each
// stamped with the media time of its first frame.
//
// Threads: push(), flush() and reclaim() belong to one producer thread (the engine's queue);
// discardBefore() and read() belong to the audio thread. They share one lock held only for O(1)
// list splices. The audio thread never allocates or frees: chunks it has finished with go to a
// "spent" list that the producer recycles.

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
    // Whether any audio is queued (played or not) since the last flush.
    bool hasAudio();
    // Lets go of audio that ends at or before `time` (the clock's time: already played or
    // too late), and of everything queued before the last flush.
    void discardBefore(double time, int sampleRate);
    // Fills `frames` frames at `sampleRate` with the queued audio whose media time is
    // `startTime` + i / sampleRate for frame i; silence where none is due. Reading does not
    // consume: audio stays until discardBefore() passes it, so a reader running ahead of the
    // clock (the stretcher) can start again from the clock's time. Returns the number of
    // frames that came from queued audio.
    std::int64_t read(double startTime, int sampleRate, float* out, std::int64_t frames);

private:
    // Audio thread: moves the next shared chunk to the end of the retained list.
    Chunk* pull();
    void spendRetainedHead();
    void spendStale();

    std::mutex mutex_;
    Chunk* head_ = nullptr;               // guarded by mutex_
    Chunk* tail_ = nullptr;               // guarded by mutex_
    Chunk* spent_ = nullptr;              // guarded by mutex_
    std::atomic<std::uint64_t> epoch_{0}; // written under mutex_ by flush()

    // Audio thread only: chunks taken from the shared list and not yet played past, in
    // queue order.
    Chunk* retainedHead_ = nullptr;
    Chunk* retainedTail_ = nullptr;

    std::vector<Chunk*> free_; // producer only
};

} // namespace orvanto
