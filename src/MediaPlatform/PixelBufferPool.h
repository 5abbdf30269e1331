#pragma once
// Recycles pixel buffers of one description so that steady-state decoding allocates nothing.
//
// create() gives a pool or nullptr (invalid description, out of memory), which callers report
// as outOfMemory. createPixelBuffer() hands out a buffer nobody else holds: a recycled one when
// available, otherwise a newly allocated one (there is no upper limit). When the last
// reference to a buffer goes, it returns to the pool's free list; the pool keeps every buffer
// it ever made (at least `minimumBufferCount`), so once the number of buffers in flight stops
// growing no further allocation happens — neither for pixels nor for the shared_ptr control
// blocks, which are recycled too.
//
// Threads: createPixelBuffer() may be called from any thread; buffers may be released on any
// thread. One small internal lock guards the free lists (O(1) work). The pool may be destroyed
// before or after its buffers: buffers released after the pool is gone are freed.

#include "MediaPlatform/PixelBuffer.h"

#include <cstddef>
#include <memory>

namespace orvanto {

class PixelBufferPool {
public:
    static constexpr int kDefaultMinimumBufferCount = 8;

    // Pre-allocates `minimumBufferCount` buffers. nullptr on invalid description or failed
    // allocation.
    static std::shared_ptr<PixelBufferPool>
    create(const PixelBufferDescription& description,
           int minimumBufferCount = kDefaultMinimumBufferCount);

    ~PixelBufferPool();
    PixelBufferPool(const PixelBufferPool&) = delete;
    PixelBufferPool& operator=(const PixelBufferPool&) = delete;

    const PixelBufferDescription& description() const { return description_; }

    // A buffer no one else references, with default attachments; nullptr when memory runs
    // out. Pixel contents of a recycled buffer are left as they were.
    PixelBufferRef createPixelBuffer();

    // Buffers this pool has allocated so far (in use or free). For tests and statistics.
    std::size_t allocatedBufferCount() const;
    // Buffers currently waiting in the free list.
    std::size_t freeBufferCount() const;

    struct Core; // shared with the buffers' deleters; outlives the pool while buffers live

private:
    PixelBufferPool(const PixelBufferDescription& description, std::shared_ptr<Core> core);

    PixelBufferDescription description_;
    std::shared_ptr<Core> core_;
};

} // namespace orvanto
