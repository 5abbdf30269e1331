/*
 * Looks each (phase, event) pair up in one constant table to decide which phase comes next.
 * transition() scans the rows and hands the matching row's target to resolve(), which builds the
 * phase; neither touches the machine. apply() runs that lookup on phase_ and stores the result, so
 * a pair without a row, such as play while loading, changes nothing.
 */
#include "PlaybackCore/State/PlaybackStateMachine.h"

#include <array>

namespace orvanto {
namespace {

using Phase = PlaybackPhase::Kind;
using Event = PlaybackEvent::Kind;

// Where a row leads: a plain phase, or failed carrying the event's message.
enum class Target { idle, loading, paused, playing, ended, failedWithEventMessage };

// Holds only enums, so the table can be built at compile time; a failure's message is known only
// once its event arrives.
struct Row {
    Phase from; // for failed: any message
    Event on;
    Target to;
};

// Every accepted (phase, event) pair; a pair not listed is rejected.
constexpr std::array kTransitions{
    Row{Phase::idle, Event::open, Target::loading},
    Row{Phase::idle, Event::close, Target::idle},

    Row{Phase::loading, Event::opened, Target::paused},
    Row{Phase::loading, Event::close, Target::idle},
    Row{Phase::loading, Event::fail, Target::failedWithEventMessage},

    Row{Phase::paused, Event::play, Target::playing},
    Row{Phase::paused, Event::pause, Target::paused},
    Row{Phase::paused, Event::seek, Target::paused},
    Row{Phase::paused, Event::close, Target::idle},
    Row{Phase::paused, Event::fail, Target::failedWithEventMessage},

    Row{Phase::playing, Event::play, Target::playing},
    Row{Phase::playing, Event::pause, Target::paused},
    Row{Phase::playing, Event::seek, Target::playing},
    Row{Phase::playing, Event::reachedEnd, Target::ended},
    Row{Phase::playing, Event::close, Target::idle},
    Row{Phase::playing, Event::fail, Target::failedWithEventMessage},

    Row{Phase::ended, Event::play, Target::playing},
    Row{Phase::ended, Event::seek, Target::paused},
    Row{Phase::ended, Event::close, Target::idle},
    Row{Phase::ended, Event::fail, Target::failedWithEventMessage},

    Row{Phase::failed, Event::open, Target::loading},
    Row{Phase::failed, Event::close, Target::idle},
};

// Reads the event only for the failed target; other targets ignore any message it carries.
PlaybackPhase resolve(Target target, const PlaybackEvent& event) {
    switch (target) {
    case Target::idle:
        return PlaybackPhase::idle();
    case Target::loading:
        return PlaybackPhase::loading();
    case Target::paused:
        return PlaybackPhase::paused();
    case Target::playing:
        return PlaybackPhase::playing();
    case Target::ended:
        return PlaybackPhase::ended();
    case Target::failedWithEventMessage:
        return PlaybackPhase::failed(event.message());
    }
    // Every enumerator returns above, so only a value outside the enum gets here.
    return PlaybackPhase::idle();
}

} // namespace

std::optional<PlaybackPhase> PlaybackStateMachine::transition(const PlaybackPhase& from,
                                                              const PlaybackEvent& on) {
    for (const Row& row : kTransitions) {
        // Compares kinds only, so open leaves failed whatever its message. Each pair is listed
        // once, so row order does not affect the result.
        if (row.from == from.kind() && row.on == on.kind()) {
            return resolve(row.to, on);
        }
    }
    // For example, reachedEnd while paused or pause after ended.
    return std::nullopt;
}

bool PlaybackStateMachine::apply(const PlaybackEvent& event) {
    std::optional<PlaybackPhase> next = transition(phase_, event);
    if (!next) {
        return false;
    }
    phase_ = std::move(*next);
    return true;
}

} // namespace orvanto
