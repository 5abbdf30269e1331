/*
 * Maps each error kind to its alert title and optional body, filling in the stored name or
 * FFmpeg's message where the wording needs one. The constructor calls errorDescription() to fill
 * what(), so the title is also the exception's text.
 */
#include "PlaybackCore/Foundation/PlaybackError.h"

namespace orvanto {

std::string PlaybackError::errorDescription() const {
    // With no default case, compilers can warn when a new kind lacks a title; the return after the
    // switch covers values outside the enum.
    switch (kind_) {
    case Kind::fileNotFound:
        return "“" + name_ + "” couldn’t be found.";
    case Kind::permissionDenied:
        return "Orvanto doesn’t have permission to read “" + name_ + "”.";
    case Kind::unsupportedLocation:
        return "Only files on this computer or a connected volume can be opened.";
    case Kind::unreadable:
        return "“" + name_ + "” couldn’t be opened.";
    case Kind::noPlayableStreams:
        return "“" + name_ + "” doesn’t contain any video or audio Orvanto can play.";
    case Kind::decoderUnavailable:
        // Unquoted, unlike the file names, because the name may be a phrase such as "this codec".
        return "No decoder is available for " + name_ + ".";
    case Kind::outOfMemory:
        return "There isn’t enough memory to open this file.";
    case Kind::cancelled:
        return "Opening was cancelled.";
    }
    return {};
}

std::optional<std::string> PlaybackError::recoverySuggestion() const {
    switch (kind_) {
    case Kind::fileNotFound:
        return "It may have been moved, renamed or deleted, or its volume may be disconnected.";
    case Kind::permissionDenied:
        // Access is decided by the file's permissions alone.
        return "Check the file’s permissions, then open it again.";
    case Kind::unsupportedLocation:
        // No value means the alert has a title alone.
        return std::nullopt;
    case Kind::unreadable:
        // The FFmpeg cause appears only here, in the body; the check avoids dereferencing an empty
        // optional.
        return "The file may be damaged or not a media file. (" +
               (ffmpegError_ ? ffmpegError_->message : std::string()) + ")";
    case Kind::noPlayableStreams:
        return "The file may contain only data or attachments.";
    case Kind::decoderUnavailable:
        return "This codec isn’t included in this build of Orvanto.";
    case Kind::outOfMemory:
        return "Quit other apps and try again.";
    case Kind::cancelled:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace orvanto
