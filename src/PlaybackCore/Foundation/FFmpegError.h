#pragma once
// The error value a failed FFmpeg call becomes. Declares nothing of FFmpeg itself, so the
// error can travel inside PlaybackError to layers that never see FFmpeg.

#include <cstdint>
#include <exception>
#include <string>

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

} // namespace orvanto
