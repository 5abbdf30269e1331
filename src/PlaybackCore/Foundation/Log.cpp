/*
 * Sends each log line either to an installed sink or, when there is none, to standard error. One
 * mutex guards both the stored sink and the output, so replacing the sink and writing a line never
 * overlap. Exceptions are first turned into text and then take the same path as ordinary lines.
 */
#include "PlaybackCore/Foundation/Log.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

namespace orvanto {

namespace {

// A function-local static is built on first use, so logging works even from another file's static
// initialiser.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink; // guarded by sinkMutex()
    return sink;
}

std::string_view levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::warning:
        return "warning";
    case LogLevel::error:
        return "error";
    }
    // Reached only by a value outside the enum, for instance from a cast.
    return "?";
}

} // namespace

std::string_view logCategoryName(LogCategory category) {
    switch (category) {
    case LogCategory::foundation:
        return "orvanto.foundation";
    case LogCategory::media:
        return "orvanto.media";
    case LogCategory::decode:
        return "orvanto.decode";
    case LogCategory::engine:
        return "orvanto.engine";
    case LogCategory::subtitles:
        return "orvanto.subtitles";
    case LogCategory::library:
        return "orvanto.library";
    case LogCategory::tools:
        return "orvanto.tools";
    }
    return "orvanto";
}

// Waits for a line in progress, so once this returns the previous sink is no longer running and
// will not be called again.
void setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

void logLine(LogCategory category, LogLevel level, std::string_view message) {
    std::lock_guard lock(sinkMutex());
    if (const LogSink& sink = currentSink()) {
        // Called with the mutex held, which is not recursive: a sink that logs or replaces the
        // sink would lock it twice.
        sink(category, level, message);
        return;
    }
    const std::string_view name = logCategoryName(category);
    const std::string_view levelText = levelName(level);
    // A string_view need not end in a null byte, so each length is passed as the precision.
    std::fprintf(stderr, "%.*s: %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(levelText.size()), levelText.data(),
                 static_cast<int>(message.size()), message.data());
}

void logCurrentException(LogCategory category, std::string_view context) {
    std::string text(context);
    text += ": ";
    try {
        // Rethrows the exception being handled to learn its type. With none being handled, this
        // ends the process through std::terminate().
        throw;
    } catch (const std::exception& error) {
        text += error.what();
    } catch (...) {
        text += "an unknown failure";
    }
    logLine(category, LogLevel::warning, text);
}

} // namespace orvanto
