#pragma once
// The player's phase, changed only through the transition table. Owned by the engine and
// used only on its serial queue; a plain value otherwise.

#include "PlaybackCore/State/PlaybackPhase.h"

#include <optional>

namespace orvanto {

class PlaybackStateMachine {
public:
    // Starts idle.
    PlaybackStateMachine() = default;

    const PlaybackPhase& phase() const { return phase_; }

    // The phase `event` leads to from `from`; absent when the table rejects the event.
    static std::optional<PlaybackPhase> transition(const PlaybackPhase& from,
                                                   const PlaybackEvent& on);

    // Moves to transition(phase, event) and returns true (also when the phase stays the
    // same); returns false and keeps the phase when the event is rejected.
    bool apply(const PlaybackEvent& event);

    bool operator==(const PlaybackStateMachine&) const = default;

private:
    PlaybackPhase phase_;
};

} // namespace orvanto
