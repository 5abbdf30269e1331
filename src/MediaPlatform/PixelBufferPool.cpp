/*
 * Lends out buffers through shared_ptr and takes them back when the last reference goes, keeping
 * idle buffers and control-block storage in two free lists. The lists live in a core object that
 * the pool, each deleter and each block allocator share, so it survives as long as one of them
 * does. Handing out pops a buffer or makes one, then attaches the deleter and allocator that later
 * refill the lists. Destroying the pool marks the core closed under the same mutex, and from then
 * on returning buffers and blocks are freed instead.
 */
#include "MediaPlatform/PixelBufferPool.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace orvanto {

// Shared between the pool and every buffer it handed out (through the deleters and the
// control-block allocators). All fields are guarded by `mutex`.
struct PixelBufferPool::Core {
    // Room for one shared_ptr control block (pointer + deleter + allocator + counts).
    static constexpr std::size_t kBlockSize = 128;
    // The link is stored inside the idle block itself, so the list needs no memory of its own.
    struct FreeBlock {
        FreeBlock* next;
    };

    explicit Core(const PixelBufferDescription& d) : description(d) {}
    ~Core() { releaseFreeLists(); }

    // Runs without the mutex because it is called from the destructor, when no other owner is
    // left. It matters when create() fails halfway: if the third buffer cannot be made, the first
    // two are deleted here.
    void releaseFreeLists() {
        for (PixelBuffer* buffer : freeBuffers) {
            delete buffer;
        }
        freeBuffers.clear();
        while (freeBlocks) {
            // The link must be read before the block that contains it is freed.
            FreeBlock* next = freeBlocks->next;
            ::operator delete(freeBlocks);
            freeBlocks = next;
        }
    }

    const PixelBufferDescription description;
    std::mutex mutex;
    bool open = true;                      // false once the pool object is gone
    std::vector<PixelBuffer*> freeBuffers; // capacity >= allocated: pushes never allocate
    // Counts buffers ever made and is not lowered when one is freed.
    std::size_t allocated = 0;
    FreeBlock* freeBlocks = nullptr;
};

namespace {

using Core = PixelBufferPool::Core;

// Returns a buffer to its pool on the last reference (any thread), or frees it when the
// pool is closed.
struct Recycle {
    std::shared_ptr<Core> core;

    void operator()(PixelBuffer* buffer) const {
        {
            // The inner scope ends the lock before the delete below, so freeing pixel memory does
            // not hold up other threads.
            std::lock_guard lock(core->mutex);
            if (core->open) {
                core->freeBuffers.push_back(buffer);
                return;
            }
        }
        delete buffer;
    }
};

// Allocates shared_ptr control blocks from the pool's free list so handing out a recycled
// buffer allocates nothing.
template <typename T>
struct BlockAllocator {
    using value_type = T;
    std::shared_ptr<Core> core;

    explicit BlockAllocator(std::shared_ptr<Core> c) : core(std::move(c)) {}
    // shared_ptr rebinds the allocator from PixelBuffer to its internal control-block type, and
    // this conversion carries the same core across.
    template <typename U>
    BlockAllocator(const BlockAllocator<U>& other) : core(other.core) {}

    // allocate() and deallocate() must reach the same answer for the same n, because only blocks
    // of kBlockSize bytes may enter the free list.
    static constexpr bool fits(std::size_t n) {
        return alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && n * sizeof(T) <= Core::kBlockSize;
    }

    T* allocate(std::size_t n) {
        if (!fits(n)) {
            return static_cast<T*>(::operator new(n * sizeof(T)));
        }
        {
            std::lock_guard lock(core->mutex);
            if (core->freeBlocks) {
                auto* block = core->freeBlocks;
                core->freeBlocks = block->next;
                return reinterpret_cast<T*>(block);
            }
        }
        // Allocates the full block size even when T is smaller, so that the block can later serve
        // any request that fits.
        return static_cast<T*>(::operator new(Core::kBlockSize));
    }

    // The lock lasts only for the first if block, so the final delete runs unlocked. It handles
    // both oversized blocks and those coming back after the pool has closed.
    void deallocate(T* p, std::size_t n) {
        if (fits(n)) {
            std::lock_guard lock(core->mutex);
            if (core->open) {
                auto* block = reinterpret_cast<Core::FreeBlock*>(p);
                block->next = core->freeBlocks;
                core->freeBlocks = block;
                return;
            }
        }
        ::operator delete(p);
    }

    // Equal allocators may free each other's blocks, which holds only when they share a core.
    template <typename U>
    bool operator==(const BlockAllocator<U>& other) const {
        return core == other.core;
    }
};

} // namespace

std::shared_ptr<PixelBufferPool> PixelBufferPool::create(const PixelBufferDescription& description,
                                                         int minimumBufferCount) {
    if (!PixelBuffer::isValid(description) || minimumBufferCount < 0) {
        return nullptr;
    }
    try {
        auto core = std::make_shared<Core>(description);
        // With the room reserved, push_back below cannot throw after the unique_ptr has let go of
        // its buffer, which would leak it.
        core->freeBuffers.reserve(static_cast<std::size_t>(minimumBufferCount));
        for (int i = 0; i < minimumBufferCount; ++i) {
            std::unique_ptr<PixelBuffer> buffer = PixelBuffer::make(description);
            if (!buffer) {
                return nullptr;
            }
            core->freeBuffers.push_back(buffer.release());
            ++core->allocated;
            // One spare control block per buffer, so the first handouts need no allocation for it
            // either.
            auto* block = static_cast<Core::FreeBlock*>(::operator new(Core::kBlockSize));
            block->next = core->freeBlocks;
            core->freeBlocks = block;
        }
        return std::shared_ptr<PixelBufferPool>(new PixelBufferPool(description, std::move(core)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PixelBufferPool::PixelBufferPool(const PixelBufferDescription& description,
                                 std::shared_ptr<Core> core)
    : description_(description), core_(std::move(core)) {}

PixelBufferPool::~PixelBufferPool() {
    std::vector<PixelBuffer*> buffers;
    Core::FreeBlock* blocks = nullptr;
    {
        // The lists are detached under the lock and freed after it. A buffer released concurrently
        // either got into the list before the swap or finds the core closed and is deleted by its
        // own deleter.
        std::lock_guard lock(core_->mutex);
        core_->open = false;
        buffers.swap(core_->freeBuffers);
        blocks = core_->freeBlocks;
        core_->freeBlocks = nullptr;
    }
    for (PixelBuffer* buffer : buffers) {
        delete buffer;
    }
    while (blocks) {
        Core::FreeBlock* next = blocks->next;
        ::operator delete(blocks);
        blocks = next;
    }
}

PixelBufferRef PixelBufferPool::createPixelBuffer() {
    PixelBuffer* buffer = nullptr;
    {
        std::lock_guard lock(core_->mutex);
        // Takes the most recently returned buffer first.
        if (!core_->freeBuffers.empty()) {
            buffer = core_->freeBuffers.back();
            core_->freeBuffers.pop_back();
        }
    }
    try {
        if (!buffer) {
            std::unique_ptr<PixelBuffer> fresh = PixelBuffer::make(description_);
            if (!fresh) {
                return nullptr;
            }
            {
                // The allocation above ran unlocked, so other threads could keep using the pool
                // meanwhile. Reserving comes before the count and before fresh gives up ownership:
                // if it throws, the new buffer is freed and the count still matches.
                std::lock_guard lock(core_->mutex);
                // Room for every buffer to come back without the deleter allocating.
                core_->freeBuffers.reserve(core_->allocated + 1);
                ++core_->allocated;
            }
            buffer = fresh.release();
        }
        buffer->mapPagesOnce();
        // Clears the tags of the picture the buffer held before, which would otherwise be applied
        // to the next one.
        buffer->setAttachments(ColorAttachments{});
        // On a failed control-block allocation shared_ptr hands the buffer to Recycle.
        return PixelBufferRef(buffer, Recycle{core_}, BlockAllocator<PixelBuffer>{core_});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::size_t PixelBufferPool::allocatedBufferCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->allocated;
}

// Buffers in use are the allocated count minus this one, for example 8 - 5 = 3. The two calls lock
// separately, so the difference can be off while other threads are active.
std::size_t PixelBufferPool::freeBufferCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->freeBuffers.size();
}

} // namespace orvanto
