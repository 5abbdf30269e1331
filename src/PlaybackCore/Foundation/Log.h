#pragma once
// The one log of the core and the tools: a line of text with a category and a level goes to
// one sink, standard error unless the application routes it elsewhere (into Qt's logging).
// Failures the core survives (a damaged packet, a decoder that could not be replaced) are
// logged here once at the place that swallows them, so none passes silently.
//
// Threads: any thread may log; the sink is called under a lock, one line at a time.
// Standard library only.

#include <functional>
#include <string_view>

namespace orvanto {

enum class LogCategory { foundation, media, decode, engine, subtitles, library, tools };
enum class LogLevel { debug, info, warning, error };

// Receives every line; must not log itself.
using LogSink = std::function<void(LogCategory, LogLevel, std::string_view message)>;

// "orvanto.engine" and so on.
std::string_view logCategoryName(LogCategory category);

// Replaces the sink; an empty function restores standard error. Any thread.
void setLogSink(LogSink sink);

void logLine(LogCategory category, LogLevel level, std::string_view message);

// Inside a catch block: logs "<context>: <what the exception says>" as a warning.
void logCurrentException(LogCategory category, std::string_view context);

} // namespace orvanto
