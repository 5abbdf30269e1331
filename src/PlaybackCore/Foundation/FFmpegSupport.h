#pragma once
// The floor under every FFmpeg call: the error value a failed call becomes, the
// process-wide library set-up, the cancellation flag for blocking I/O and the few
// FFmpeg constants the library compares against.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

namespace orvanto {

// A failed FFmpeg call. `operation` is one of the fixed names ("Open", "Seek",
// "Decode video", …); `message` is FFmpeg's own text for `code`.
class FFmpegError : public std::exception {
public:
    FFmpegError(std::int32_t code, std::string operation);

    std::int32_t code;
    std::string operation;
    std::string message;

    // "<operation> failed: <message> (<code>)"
    std::string description() const;
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const FFmpegError& other) const {
        return code == other.code && operation == other.operation && message == other.message;
    }

    // Builds the error with an explicit message (for tests and for values read back).
    static FFmpegError withMessage(std::int32_t code, std::string operation, std::string message);

private:
    std::string what_;
};

// FFmpeg's text for `code` as the library reports it: av_strerror, or
// "FFmpeg error <code>" when FFmpeg has none; invalid UTF-8 becomes U+FFFD.
std::string ffmpegErrorMessage(std::int32_t code);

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

namespace FFmpegRuntime {
// Sets FFmpeg's log level to quiet, once per process; thread-safe and idempotent.
void configure();
// "FFmpeg <version> · libavformat a.b.c · libavcodec a.b.c"
std::string versionSummary();
// major.minor.micro of a packed FFmpeg version integer.
std::string formatVersion(unsigned packed);
} // namespace FFmpegRuntime

namespace AVErr {
inline const int again = AVERROR(EAGAIN);
inline const int eof = AVERROR_EOF;
} // namespace AVErr

inline constexpr std::int64_t avNoPTS = AV_NOPTS_VALUE;
inline constexpr std::int64_t avTimeBase = AV_TIME_BASE;

// Seconds per tick of `timeBase`; 0 for a zero denominator (a time base never stated).
inline double secondsPerTick(AVRational timeBase) {
    return timeBase.den == 0 ? 0.0 : static_cast<double>(timeBase.num) / timeBase.den;
}

} // namespace orvanto
