#include "PlaybackCore/Decode/DecoderFramePool.h"

#include "MediaPlatform/PageMemory.h"
#include "PlaybackCore/Foundation/FFmpegCompat.h"

#include <climits>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace orvanto {

namespace {

// Plane start alignment: the widest SIMD registers FFmpeg uses (AVX-512).
constexpr std::size_t kPlaneAlignment = 64;
// Bytes past the end of a plane that SIMD code may read: FFmpeg's input padding, plus room
// to move the plane start up to the alignment.
constexpr std::size_t kPlaneSlack = 16 + kPlaneAlignment - 1;

std::uint8_t* aligned(std::uint8_t* data) {
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t mask = kPlaneAlignment - 1;
    return reinterpret_cast<std::uint8_t*>((address + mask) & ~mask);
}

// Plane memory allocated and not yet freed, every pool together.
std::atomic<std::size_t> planeBytes{0};

} // namespace

// The buffers of one plane size. Shared by the pool (one reference until retire()) and by
// every buffer handed out (one each), so a buffer returned after the pool is gone still
// finds its way home, and is then freed. Any thread; `mutex_` guards the free list.
class DecoderFramePool::PlanePool {
public:
    explicit PlanePool(std::size_t size) : size_(size) {}

    // A buffer of `size` bytes from the free list (the last returned) or new; nullptr when
    // memory is short.
    AVBufferRef* get() {
        std::uint8_t* memory = nullptr;
        {
            std::lock_guard lock(mutex_);
            ++allocations_;
            // The oldest returns sit at the front: release those left idle too long.
            std::size_t idle = 0;
            while (idle < free_.size() &&
                   allocations_ - free_[idle].returnedAt > kIdleAllocations) {
                ++idle;
            }
            for (std::size_t i = 0; i < idle; ++i) {
                releaseMemory(free_[i].memory);
            }
            free_.erase(free_.begin(), free_.begin() + static_cast<std::ptrdiff_t>(idle));
            if (!free_.empty()) {
                memory = free_.back().memory;
                free_.pop_back();
            }
        }
        if (!memory) {
            memory = static_cast<std::uint8_t*>(PageMemory::allocate(size_));
            if (!memory) {
                return nullptr;
            }
            planeBytes.fetch_add(size_, std::memory_order_relaxed);
        }
        references_.fetch_add(1, std::memory_order_relaxed);
        AVBufferRef* buffer = av_buffer_create(memory, size_, &PlanePool::giveBack, this, 0);
        if (!buffer) {
            giveBack(this, memory);
        }
        return buffer;
    }

    // Drops the pool's own reference: free buffers go now, the rest as they return.
    void retire() {
        {
            std::lock_guard lock(mutex_);
            retired_ = true;
            for (const Free& entry : free_) {
                releaseMemory(entry.memory);
            }
            free_.clear();
        }
        unreference();
    }

private:
    struct Free {
        std::uint8_t* memory;
        std::uint64_t returnedAt; // allocations_ when it came back
    };

    static void giveBack(void* opaque, std::uint8_t* memory) {
        auto* pool = static_cast<PlanePool*>(opaque);
        {
            std::lock_guard lock(pool->mutex_);
            if (pool->retired_) {
                pool->releaseMemory(memory);
            } else {
                pool->free_.push_back(Free{memory, pool->allocations_});
            }
        }
        pool->unreference();
    }

    void releaseMemory(std::uint8_t* memory) const {
        PageMemory::release(memory, size_);
        planeBytes.fetch_sub(size_, std::memory_order_relaxed);
    }

    void unreference() {
        if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    const std::size_t size_;
    std::atomic<std::size_t> references_{1}; // the pool's own, plus one per buffer out
    std::mutex mutex_;
    std::vector<Free> free_;        // guarded by mutex_; oldest return first
    std::uint64_t allocations_ = 0; // guarded by mutex_
    bool retired_ = false;          // guarded by mutex_
};

DecoderFramePool::~DecoderFramePool() {
    for (PlanePool*& pool : pools_) {
        if (pool) {
            pool->retire(); // buffers still in use are freed when released
            pool = nullptr;
        }
    }
}

void DecoderFramePool::install(AVCodecContext* context) {
    if (!context || context->codec_type != AVMEDIA_TYPE_VIDEO) {
        return;
    }
    // Frame-threaded decoders copy these fields into their thread contexts with every packet
    // they are given, so installing after the decoder was opened takes effect from the next
    // packet on.
    context->opaque = this;
    context->get_buffer2 = &DecoderFramePool::getBuffer;
    compat::markCallbacksThreadSafe(context); // getBuffer locks; it runs on decoder threads
}

std::size_t DecoderFramePool::planeMemoryInUse() {
    return planeBytes.load(std::memory_order_relaxed);
}

std::size_t DecoderFramePool::allocations() const {
    std::lock_guard lock(mutex_);
    return allocations_;
}

int DecoderFramePool::getBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
    auto* pool = static_cast<DecoderFramePool*>(context->opaque);
    const AVPixFmtDescriptor* descriptor =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const bool plainPicture =
        descriptor && !(descriptor->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL |
                                             AV_PIX_FMT_FLAG_BITSTREAM));
    if (!pool || context->hw_frames_ctx || !context->codec ||
        !(context->codec->capabilities & AV_CODEC_CAP_DR1) || !plainPicture || frame->width < 1 ||
        frame->height < 1) {
        return avcodec_default_get_buffer2(context, frame, flags);
    }
    return pool->allocate(context, frame);
}

int DecoderFramePool::allocate(AVCodecContext* context, AVFrame* frame) {
    std::lock_guard lock(mutex_);
    const Geometry geometry{frame->format, frame->width, frame->height};
    if (!(geometry == geometry_) || !pools_[0]) {
        for (PlanePool*& pool : pools_) {
            if (pool) {
                pool->retire();
                pool = nullptr;
            }
        }
        geometry_ = Geometry{};
        const auto format = static_cast<AVPixelFormat>(frame->format);
        int width = frame->width;
        int height = frame->height;
        int linesizeAlign[AV_NUM_DATA_POINTERS] = {};
        avcodec_align_dimensions2(context, &width, &height, linesizeAlign);
        // Widen the picture until every line size meets its alignment (line sizes of one
        // picture keep their ratios, which some decoders rely on).
        int linesizes[4] = {};
        for (;;) {
            if (av_image_fill_linesizes(linesizes, format, width) < 0) {
                return AVERROR(EINVAL);
            }
            bool unaligned = false;
            for (int i = 0; i < 4; ++i) {
                unaligned = unaligned || (linesizeAlign[i] > 0 && linesizes[i] % linesizeAlign[i]);
            }
            if (!unaligned) {
                break;
            }
            if (width > INT_MAX / 2) {
                return AVERROR(EINVAL);
            }
            width += width & ~(width - 1); // adds its lowest set bit: one more factor of two
        }
        ptrdiff_t strides[4] = {};
        for (int i = 0; i < 4; ++i) {
            strides[i] = linesizes[i];
        }
        std::size_t sizes[4] = {};
        if (av_image_fill_plane_sizes(sizes, format, height, strides) < 0) {
            return AVERROR(EINVAL);
        }
        for (int i = 0; i < 4; ++i) {
            linesizes_[i] = linesizes[i];
            if (sizes[i] == 0) {
                continue;
            }
            if (sizes[i] > static_cast<std::size_t>(INT_MAX) - kPlaneSlack) {
                return AVERROR(EINVAL);
            }
            pools_[i] = new PlanePool(sizes[i] + kPlaneSlack);
        }
        geometry_ = geometry;
    }

    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    for (int i = 0; i < 4 && pools_[i]; ++i) {
        frame->buf[i] = pools_[i]->get();
        if (!frame->buf[i]) {
            for (int j = 0; j < i; ++j) {
                av_buffer_unref(&frame->buf[j]);
                frame->data[j] = nullptr;
            }
            return AVERROR(ENOMEM);
        }
        frame->data[i] = aligned(frame->buf[i]->data);
        frame->linesize[i] = linesizes_[i];
        ++allocations_;
    }
    frame->extended_data = frame->data;
    return 0;
}

} // namespace orvanto
