#pragma once
// Memory for large picture buffers, with its pages mapped in one call.
//
// A fresh page costs a fault the first time it is touched. On a virtual machine that fault
// can cost around ten microseconds, so writing the first 1080p picture into new memory
// spends ~9 ms in the kernel, page by page. Asking for all the pages in one call is about
// ten times cheaper, and picture buffers are written in full anyway.

#include <cstddef>

namespace orvanto::PageMemory {

enum class Mapping {
    now,   // the pages are mapped before allocate() returns
    later, // by mapPages(), or page by page as they are touched
};

// At least 64-byte aligned; nullptr when the memory is not available. Small blocks come from
// the ordinary heap, whose pages are usually warm.
void* allocate(std::size_t size, Mapping mapping = Mapping::now) noexcept;
// Maps the pages of a block from allocate() in one call. Harmless when they are mapped
// already or the system cannot do it (the pages then map as they are touched).
void mapPages(void* memory, std::size_t size) noexcept;
// `size` is the value given to allocate(). Null is ignored.
void release(void* memory, std::size_t size) noexcept;

} // namespace orvanto::PageMemory
