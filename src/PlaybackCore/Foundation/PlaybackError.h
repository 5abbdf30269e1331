#pragma once
// The one user-facing error of opening and playback. Each case carries its own alert
// title (errorDescription) and optional body (recoverySuggestion): callers never compose
// error text. Thrown as an exception inside the core, delivered as a request's error.

#include "PlaybackCore/Foundation/FFmpegError.h"

#include <exception>
#include <optional>
#include <string>

namespace orvanto {

class PlaybackError : public std::exception {
public:
    enum class Kind {
        fileNotFound,        // name: the file's display name
        permissionDenied,    // name: the file's display name
        unsupportedLocation, // name: the absolute URL text (never shown)
        unreadable,          // name: the file's display name; ffmpegError: the cause
        noPlayableStreams,   // name: what holds nothing playable
        decoderUnavailable,  // name: a codec name or a phrase ("this codec", "text", …)
        outOfMemory,
        cancelled,
    };

    static PlaybackError fileNotFound(std::string name) {
        return {Kind::fileNotFound, std::move(name)};
    }
    static PlaybackError permissionDenied(std::string name) {
        return {Kind::permissionDenied, std::move(name)};
    }
    static PlaybackError unsupportedLocation(std::string url) {
        return {Kind::unsupportedLocation, std::move(url)};
    }
    static PlaybackError unreadable(std::string name, FFmpegError cause) {
        PlaybackError error(Kind::unreadable, std::move(name));
        error.ffmpegError_ = std::move(cause);
        error.what_ = error.errorDescription();
        return error;
    }
    static PlaybackError noPlayableStreams(std::string name) {
        return {Kind::noPlayableStreams, std::move(name)};
    }
    static PlaybackError decoderUnavailable(std::string what) {
        return {Kind::decoderUnavailable, std::move(what)};
    }
    static PlaybackError outOfMemory() { return {Kind::outOfMemory, {}}; }
    static PlaybackError cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return kind_; }
    // The case's text payload (empty for outOfMemory and cancelled).
    const std::string& name() const { return name_; }
    // The cause of `unreadable`.
    const std::optional<FFmpegError>& ffmpegError() const { return ffmpegError_; }

    // The alert's title.
    std::string errorDescription() const;
    // The alert's body, when the case has one.
    std::optional<std::string> recoverySuggestion() const;

    const char* what() const noexcept override { return what_.c_str(); }
    bool operator==(const PlaybackError& other) const {
        return kind_ == other.kind_ && name_ == other.name_ && ffmpegError_ == other.ffmpegError_;
    }

private:
    PlaybackError(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {
        what_ = errorDescription();
    }

    Kind kind_;
    std::string name_;
    std::optional<FFmpegError> ffmpegError_;
    std::string what_;
};

} // namespace orvanto
