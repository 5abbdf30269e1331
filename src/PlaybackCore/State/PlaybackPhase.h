#pragma once
// The player's phase and the events that move it between phases. Plain values: copied
// freely between threads, compared field by field.

#include <string>

namespace orvanto {

// Tagged variant: idle, loading, paused, playing, ended, or failed(message).
class PlaybackPhase {
public:
    enum class Kind { idle, loading, paused, playing, ended, failed };

    // A new phase is idle.
    PlaybackPhase() = default;

    static PlaybackPhase idle() { return PlaybackPhase(Kind::idle); }
    static PlaybackPhase loading() { return PlaybackPhase(Kind::loading); }
    static PlaybackPhase paused() { return PlaybackPhase(Kind::paused); }
    static PlaybackPhase playing() { return PlaybackPhase(Kind::playing); }
    static PlaybackPhase ended() { return PlaybackPhase(Kind::ended); }
    // `message` is user-facing text.
    static PlaybackPhase failed(std::string message) {
        return PlaybackPhase(Kind::failed, std::move(message));
    }

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    // The failure message; empty for every other case.
    const std::string& message() const { return message_; }

    // A file is open and usable: paused, playing or ended.
    bool isActive() const {
        return kind_ == Kind::paused || kind_ == Kind::playing || kind_ == Kind::ended;
    }

    // Same case and, for failed, the same message.
    bool operator==(const PlaybackPhase&) const = default;

private:
    explicit PlaybackPhase(Kind kind, std::string message = {})
        : kind_(kind), message_(std::move(message)) {}

    Kind kind_ = Kind::idle;
    std::string message_;
};

// Tagged variant: open, opened, play, pause, seek, reachedEnd, close, or fail(message).
class PlaybackEvent {
public:
    enum class Kind { open, opened, play, pause, seek, reachedEnd, close, fail };

    static PlaybackEvent open() { return PlaybackEvent(Kind::open); }
    static PlaybackEvent opened() { return PlaybackEvent(Kind::opened); }
    static PlaybackEvent play() { return PlaybackEvent(Kind::play); }
    static PlaybackEvent pause() { return PlaybackEvent(Kind::pause); }
    static PlaybackEvent seek() { return PlaybackEvent(Kind::seek); }
    static PlaybackEvent reachedEnd() { return PlaybackEvent(Kind::reachedEnd); }
    static PlaybackEvent close() { return PlaybackEvent(Kind::close); }
    static PlaybackEvent fail(std::string message) {
        return PlaybackEvent(Kind::fail, std::move(message));
    }

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    // The failure message; empty for every other case.
    const std::string& message() const { return message_; }

    bool operator==(const PlaybackEvent&) const = default;

private:
    explicit PlaybackEvent(Kind kind, std::string message = {})
        : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

// Case names for diagnostics: "idle", "failed(<message>)", "reachedEnd", "fail(<message>)".
std::string toString(PlaybackPhase::Kind kind);
std::string toString(const PlaybackPhase& phase);
std::string toString(PlaybackEvent::Kind kind);
std::string toString(const PlaybackEvent& event);

} // namespace orvanto
