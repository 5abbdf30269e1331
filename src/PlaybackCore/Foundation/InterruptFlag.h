#pragma once
// The cancellation flag of blocking FFmpeg I/O: an integer that FFmpeg's
// interrupt callback polls (see shim.c). Declares nothing of FFmpeg itself.

#include <cstdint>

namespace orvanto {

// A cancellation flag for blocking FFmpeg I/O. Shared by the engine that made it and
// every demuxer opened with it; written from any thread, polled by FFmpeg.
class InterruptFlag {
public:
    InterruptFlag(); // aborts the process when the integer cannot be allocated
    ~InterruptFlag();
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;

    bool isSet() const;
    void set();
    void reset();
    // The C integer handed to FFmpeg's interrupt callback.
    std::int32_t* raw() const { return raw_; }

private:
    std::int32_t* raw_;
};

} // namespace orvanto
