/*
 * Turns FFmpeg's C-level status into C++ values: error codes become exceptions with printable
 * text, and a C integer becomes an owned cancellation flag. An error's text is fetched through the
 * shim, cleaned to valid UTF-8, then combined with operation and code into the string that what()
 * returns. The runtime helpers stand apart and share no state with the errors or flags.
 */
#include "PlaybackCore/Foundation/FFmpegSupport.h"

#include "PlaybackCore/Foundation/shim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace orvanto {

namespace {

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string sanitizeUtf8(const std::string& bytes) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the sequence length: 0xE2 starts three bytes. 0 marks a
        // byte that cannot start a sequence, such as the stray continuation byte 0x82.
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        // The length test comes first so that a sequence cut off by the end of the string is never
        // read past it.
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length > 1) {
            // Reject overlong forms, surrogates and values past U+10FFFF.
            auto b1 = static_cast<unsigned char>(bytes[i + 1]);
            // Examples: C0 80 is overlong, ED A0 80 is the surrogate U+D800, and F4 90 80 80 would
            // be U+110000.
            if ((length == 2 && c < 0xC2) || (length == 3 && c == 0xE0 && b1 < 0xA0) ||
                (length == 3 && c == 0xED && b1 >= 0xA0) ||
                (length == 4 && c == 0xF0 && b1 < 0x90) ||
                (length == 4 && (c > 0xF4 || (c == 0xF4 && b1 >= 0x90)))) {
                valid = false;
            }
        }
        if (!valid) {
            out += replacement;
            // Skip one byte, not the claimed length, so valid text after a broken sequence
            // survives: E2 82 41 gives two replacements, then "A".
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

} // namespace

std::string ffmpegErrorMessage(std::int32_t code) {
    char buffer[256] = {};
    pb_error_string(code, buffer, sizeof buffer);
    std::size_t length = strnlen(buffer, sizeof buffer);
    return sanitizeUtf8(std::string(buffer, length));
}

FFmpegError::FFmpegError(std::int32_t code_, std::string operation_)
    : code(code_), operation(std::move(operation_)), message(ffmpegErrorMessage(code_)) {
    // Stored because what() returns a pointer, which needs a string that lives as long as the
    // error. Changing a public field later does not update it.
    what_ = description();
}

FFmpegError FFmpegError::withMessage(std::int32_t code, std::string operation,
                                     std::string message) {
    FFmpegError error(code, std::move(operation));
    error.message = std::move(message);
    // The constructor built what_ from FFmpeg's own text, so it must be rebuilt after the message
    // is replaced.
    error.what_ = error.description();
    return error;
}

std::string FFmpegError::description() const {
    return operation + " failed: " + message + " (" + std::to_string(code) + ")";
}

// Aborting on failure lets the other methods use raw_ without a null check.
InterruptFlag::InterruptFlag() : raw_(pb_interrupt_flag_create()) {
    if (!raw_) {
        std::fputs("Out of memory allocating interrupt flag\n", stderr);
        std::abort();
    }
}

InterruptFlag::~InterruptFlag() {
    pb_interrupt_flag_destroy(raw_);
}

bool InterruptFlag::isSet() const {
    return pb_interrupt_flag_get(raw_) != 0;
}
void InterruptFlag::set() {
    pb_interrupt_flag_set(raw_, 1);
}
void InterruptFlag::reset() {
    pb_interrupt_flag_set(raw_, 0);
}

namespace FFmpegRuntime {

void configure() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Unpacks 16-bit major, 8-bit minor and 8-bit micro fields: 0x3C1D64 gives "60.29.100".
std::string formatVersion(unsigned packed) {
    return std::to_string(packed >> 16) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
           std::to_string(packed & 0xFF);
}

std::string versionSummary() {
    return std::string("FFmpeg ") + av_version_info() + " · libavformat " +
           formatVersion(avformat_version()) + " · libavcodec " + formatVersion(avcodec_version());
}

} // namespace FFmpegRuntime

} // namespace orvanto
