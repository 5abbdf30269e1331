#include "MediaPlatform/PixelBuffer.h"

#include "MediaPlatform/PageMemory.h"

#include <new>

namespace orvanto {

namespace {

std::size_t alignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Largest side accepted: keeps every size computation far from overflow.
constexpr int kMaxDimension = 16384;

} // namespace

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

bool PixelBuffer::isValid(const PixelBufferDescription& d) {
    return d.width > 0 && d.height > 0 && d.width <= kMaxDimension && d.height <= kMaxDimension &&
           bytesPerSample(d.format) > 0;
}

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

PixelBuffer::~PixelBuffer() {
    PageMemory::release(memory_, memorySize_);
}

std::unique_ptr<PixelBuffer> PixelBuffer::make(const PixelBufferDescription& description) {
    if (!isValid(description)) {
        return nullptr;
    }
    std::unique_ptr<PixelBuffer> buffer(new (std::nothrow) PixelBuffer(description));
    if (!buffer) {
        return nullptr;
    }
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
