// Diagnostic names of the state values.

#include "PlaybackCore/State/PlaybackPhase.h"
#include "PlaybackCore/State/SubtitleSelection.h"

namespace orvanto {

// The switch has no default, so a compiler can warn when a new kind is left without a name.
std::string toString(PlaybackPhase::Kind kind) {
    switch (kind) {
    case PlaybackPhase::Kind::idle:
        return "idle";
    case PlaybackPhase::Kind::loading:
        return "loading";
    case PlaybackPhase::Kind::paused:
        return "paused";
    case PlaybackPhase::Kind::playing:
        return "playing";
    case PlaybackPhase::Kind::ended:
        return "ended";
    case PlaybackPhase::Kind::failed:
        return "failed";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "?";
}

// The message is inserted as it is, without quoting or escaping; an empty one gives "failed()".
std::string toString(const PlaybackPhase& phase) {
    if (phase.is(PlaybackPhase::Kind::failed)) {
        return "failed(" + phase.message() + ")";
    }
    // The remaining phases carry no payload, so the kind's name is the whole text.
    return toString(phase.kind());
}

std::string toString(PlaybackEvent::Kind kind) {
    switch (kind) {
    case PlaybackEvent::Kind::open:
        return "open";
    case PlaybackEvent::Kind::opened:
        return "opened";
    case PlaybackEvent::Kind::play:
        return "play";
    case PlaybackEvent::Kind::pause:
        return "pause";
    case PlaybackEvent::Kind::seek:
        return "seek";
    case PlaybackEvent::Kind::reachedEnd:
        return "reachedEnd";
    case PlaybackEvent::Kind::close:
        return "close";
    case PlaybackEvent::Kind::fail:
        return "fail";
    }
    return "?";
}

// Mirrors the phase version: the event is "fail(...)" while the phase it leads to is
// "failed(...)", which tells the two apart in a log.
std::string toString(const PlaybackEvent& event) {
    if (event.is(PlaybackEvent::Kind::fail)) {
        return "fail(" + event.message() + ")";
    }
    return toString(event.kind());
}

// Only the payload that belongs to the kind is printed, so embedded stream 2 gives "embedded(2)".
std::string toString(const SubtitleSelection& selection) {
    switch (selection.kind()) {
    case SubtitleSelection::Kind::off:
        return "off";
    case SubtitleSelection::Kind::embedded:
        return "embedded(" + std::to_string(selection.streamIndex()) + ")";
    case SubtitleSelection::Kind::external:
        return "external(" + selection.name() + ")";
    }
    return "?";
}

} // namespace orvanto
