/*
 * Turns a picture description into plane strides, offsets and pointers, and builds buffers over
 * memory of two origins. Pool buffers get a single page allocation that is cut into planes, while
 * wrapped buffers only point at planes owned elsewhere. Both routes reject a bad description
 * first, then construct the object, which fixes the plane count, and then fill the pointers and
 * strides. The destructor serves both kinds: it gives back the object's own memory and then runs
 * the release callback if one was stored.
 */
#include "MediaPlatform/PixelBuffer.h"

#include "MediaPlatform/PageMemory.h"

#include <new>

namespace orvanto {

namespace {

// Integer division drops the remainder, so a multiple stays put and everything else moves up: with
// alignment 64, 1920 gives 1920 and 1922 gives 1984. The alignment must not be zero.
std::size_t alignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Largest side accepted: keeps every size computation far from overflow.
constexpr int kMaxDimension = 16384;

} // namespace

// A value outside the enumerators yields 0, which isValid() relies on to reject unknown formats.
int PixelBuffer::bytesPerSample(PixelFormat format) {
    switch (format) {
    case PixelFormat::nv12:
    case PixelFormat::yuv420p:
        return 1;
    case PixelFormat::p010:
    case PixelFormat::yuv420p10:
        return 2;
    case PixelFormat::bgra:
        return 4;
    }
    return 0;
}

int PixelBuffer::planeCountFor(PixelFormat format) {
    switch (format) {
    case PixelFormat::bgra:
        return 1;
    case PixelFormat::nv12:
    case PixelFormat::p010:
        return 2;
    case PixelFormat::yuv420p:
    case PixelFormat::yuv420p10:
        return 3;
    }
    return 0;
}

// The sides are checked as signed values here because the size code casts them to std::size_t,
// where a negative side would turn into a huge one.
bool PixelBuffer::isValid(const PixelBufferDescription& d) {
    return d.width > 0 && d.height > 0 && d.width <= kMaxDimension && d.height <= kMaxDimension &&
           bytesPerSample(d.format) > 0;
}

// Expects a description that passed isValid(). For nv12 at width 1921, plane 1 needs 961 pairs, so
// 1922 bytes, and the stride becomes 1984; for yuv420p the same width gives 961 bytes and a stride
// of 1024.
std::size_t PixelBuffer::strideFor(const PixelBufferDescription& d, int plane) {
    const auto bps = static_cast<std::size_t>(bytesPerSample(d.format));
    const std::size_t width = static_cast<std::size_t>(d.width);
    const bool interleaved = d.format == PixelFormat::nv12 || d.format == PixelFormat::p010;
    // Chroma of 4:2:0: ceil(width / 2) samples, or as many Cb,Cr pairs when interleaved.
    const std::size_t samples = plane == 0    ? width
                                : interleaved ? (width + 1) / 2 * 2
                                              : (width + 1) / 2;
    return alignUp(samples * bps, kAlignment);
}

PixelBuffer::PixelBuffer(const PixelBufferDescription& description)
    : description_(description), planeCount_(planeCountFor(description.format)) {}

// A wrapped buffer leaves memory_ null and its size 0, and a pool buffer leaves release_ empty.
// The callback must not throw, since an exception leaving a destructor ends the program.
PixelBuffer::~PixelBuffer() {
    PageMemory::release(memory_, memorySize_);
    if (release_) {
        release_();
    }
}

PixelBufferRef PixelBuffer::wrap(const PixelBufferDescription& description,
                                 const BorrowedPlanes& planes, std::function<void()> release) {
    // Runs `release` if no buffer takes it over.
    struct Guard {
        std::function<void()>* release;
        ~Guard() {
            if (release && *release) {
                (*release)();
            }
        }
    } guard{&release};
    if (!isValid(description)) {
        return nullptr;
    }
    // A temporary that only lends its plane geometry to the checks. It holds neither memory nor
    // the callback, so its destruction does not release the caller's planes.
    PixelBuffer probe(description);
    for (int plane = 0; plane < probe.planeCount_; ++plane) {
        // The shortest acceptable stride, without alignment padding. For p010 at width 1921, plane
        // 1 needs 961 * 2 * 2 = 3844 bytes.
        const std::size_t rowBytes = static_cast<std::size_t>(probe.planeWidth(plane)) *
                                     static_cast<std::size_t>(bytesPerSample(description.format)) *
                                     (probe.isInterleavedChroma(plane) ? 2 : 1);
        if (!planes.data[plane] || planes.bytesPerRow[plane] < rowBytes) {
            return nullptr;
        }
    }
    std::unique_ptr<PixelBuffer> buffer(new (std::nothrow) PixelBuffer(description));
    if (!buffer) {
        return nullptr;
    }
    for (int plane = 0; plane < buffer->planeCount_; ++plane) {
        // Read-only for everyone; the pointer is non-const only to share the accessors.
        buffer->planes_[plane] = const_cast<std::uint8_t*>(planes.data[plane]);
        buffer->strides_[plane] = planes.bytesPerRow[plane];
    }
    // There are no pages of its own to map, so mapPagesOnce() must stay a no-op for this buffer.
    buffer->pagesMapped_ = true;
    buffer->release_ = std::move(release);
    // The buffer's destructor now owes the callback. The guard is disarmed explicitly because a
    // moved-from std::function is in an unspecified state and might still be callable.
    guard.release = nullptr;
    try {
        return PixelBufferRef(buffer.release());
    } catch (const std::bad_alloc&) {
        return nullptr; // shared_ptr deleted the buffer, which released the planes
    }
}

bool PixelBuffer::isInterleavedChroma(int plane) const {
    return plane > 0 &&
           (description_.format == PixelFormat::nv12 || description_.format == PixelFormat::p010);
}

std::unique_ptr<PixelBuffer> PixelBuffer::make(const PixelBufferDescription& description) {
    if (!isValid(description)) {
        return nullptr;
    }
    std::unique_ptr<PixelBuffer> buffer(new (std::nothrow) PixelBuffer(description));
    if (!buffer) {
        return nullptr;
    }
    // The base address is unknown until the total is, so offsets are collected first and turned
    // into pointers after the allocation. For nv12 at 1920x1080, plane 1 starts at 1920 * 1080 =
    // 2073600 and adds 1920 * 540 = 1036800 bytes. As strides are multiples of kAlignment, so is
    // each offset.
    std::size_t offsets[kMaxPlanes] = {};
    std::size_t total = 0;
    for (int plane = 0; plane < buffer->planeCount_; ++plane) {
        buffer->strides_[plane] = strideFor(description, plane);
        offsets[plane] = total;
        total += buffer->strides_[plane] * static_cast<std::size_t>(buffer->planeHeight(plane));
    }
    // One spare aligned block at the end so vector code may over-read the last row.
    total += kAlignment;
    buffer->memory_ =
        static_cast<std::uint8_t*>(PageMemory::allocate(total, PageMemory::Mapping::later));
    if (!buffer->memory_) {
        return nullptr;
    }
    buffer->memorySize_ = total;
    for (int plane = 0; plane < buffer->planeCount_; ++plane) {
        buffer->planes_[plane] = buffer->memory_ + offsets[plane];
    }
    return buffer;
}

// Takes no lock: the pool calls it while the buffer is in neither the free list nor a shared_ptr,
// so one thread holds it.
void PixelBuffer::mapPagesOnce() {
    if (!pagesMapped_) {
        PageMemory::mapPages(memory_, memorySize_);
        pagesMapped_ = true;
    }
}

ColorRange PixelBuffer::range() const {
    if (description_.format == PixelFormat::bgra || description_.fullRange) {
        return ColorRange::full;
    }
    return ColorRange::video;
}

int PixelBuffer::planeWidth(int plane) const {
    if (plane == 0) {
        return description_.width;
    }
    return (description_.width + 1) / 2;
}

int PixelBuffer::planeHeight(int plane) const {
    if (plane == 0) {
        return description_.height;
    }
    return (description_.height + 1) / 2;
}

} // namespace orvanto
