#pragma once
// Picture memory for a software video decoder: recycled per-plane buffers that are not
// zeroed when first allocated.
//
// FFmpeg's own allocator zero-fills every new picture buffer. A frame-threaded decoder
// allocates its first pictures one thread after another, each inside the step that the
// next packet submission waits for, so at start-up (and whenever the pool grows) the
// zeroing and the page faults it causes run serially — on a 1080p stream with eight
// threads that was most of the wait for the first picture. Without the zeroing, each new
// page is first touched by the decoding itself, on the decoder threads, in parallel.
// Decoders write every visible sample of a correct stream; a damaged one may leave old
// picture content of this same process in place, which is harmless here.
//
// Buffers are reused last-returned-first, so steady decoding cycles through the same few and
// any beyond that working set (left by a seek, whose old pictures were still held while the
// new ones decoded, or by a burst of held pictures) lie unused: a buffer not taken again
// within kIdleAllocations allocations of its plane is released. A new picture size or format
// releases the previous size's buffers as they come back.
//
// Installed on an opened codec context; buffers stay valid after the pool is destroyed
// (each is freed when its last frame lets go of it — also a frame held by a picture that
// wraps the decoder's planes). The pool must outlive the codec
// context it is installed on: the decoder's threads allocate through it until the context
// is freed.
//
// Thread safety: allocate() may run on any decoder thread; a mutex guards the pools.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orvanto {

class DecoderFramePool {
public:
    // Allocations of a plane after which a buffer left unused is released (about two
    // seconds of 30 fps pictures).
    static constexpr std::uint64_t kIdleAllocations = 64;

    DecoderFramePool() = default;
    ~DecoderFramePool();
    DecoderFramePool(const DecoderFramePool&) = delete;
    DecoderFramePool& operator=(const DecoderFramePool&) = delete;

    // Routes the context's picture allocations through this pool. Hardware frames, codecs
    // that do not take caller-provided buffers and palette formats keep FFmpeg's default
    // allocator.
    void install(AVCodecContext* context);

    // How many plane buffers this pool has handed out (recycled ones included); for tests.
    std::size_t allocations() const;
    // Bytes of plane memory of every pool of this process not yet freed: pooled, in the
    // decoders' hands, or held by pictures. For tests and memory figures; any thread.
    static std::size_t planeMemoryInUse();

private:
    static int getBuffer(AVCodecContext* context, AVFrame* frame, int flags);
    int allocate(AVCodecContext* context, AVFrame* frame);

    struct Geometry {
        int format = -1;
        int width = 0;
        int height = 0;
        bool operator==(const Geometry&) const = default;
    };

    class PlanePool;

    mutable std::mutex mutex_;
    Geometry geometry_;
    PlanePool* pools_[4] = {}; // owned: one reference each, dropped by retire()
    int linesizes_[4] = {};
    std::size_t allocations_ = 0;
};

} // namespace orvanto
