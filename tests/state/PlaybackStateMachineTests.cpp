#include "PlaybackCore/State/PlaybackStateMachine.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvanto {

void PrintTo(const PlaybackPhase& phase, std::ostream* os) {
    *os << toString(phase);
}

namespace {

using Phase = PlaybackPhase::Kind;
using Event = PlaybackEvent::Kind;

const std::vector<PlaybackPhase> allPhases = {
    PlaybackPhase::idle(),    PlaybackPhase::loading(), PlaybackPhase::paused(),
    PlaybackPhase::playing(), PlaybackPhase::ended(),   PlaybackPhase::failed("old"),
};

const std::vector<PlaybackEvent> allEvents = {
    PlaybackEvent::open(),  PlaybackEvent::opened(),    PlaybackEvent::play(),
    PlaybackEvent::pause(), PlaybackEvent::seek(),      PlaybackEvent::reachedEnd(),
    PlaybackEvent::close(), PlaybackEvent::fail("new"),
};

// The full table written out independently of the implementation: every accepted pair and
// where it leads. Pairs not listed must be rejected.
const std::map<std::pair<Phase, Event>, PlaybackPhase> expectedTable = {
    {{Phase::idle, Event::open}, PlaybackPhase::loading()},
    {{Phase::idle, Event::close}, PlaybackPhase::idle()},
    {{Phase::loading, Event::opened}, PlaybackPhase::paused()},
    {{Phase::loading, Event::close}, PlaybackPhase::idle()},
    {{Phase::loading, Event::fail}, PlaybackPhase::failed("new")},
    {{Phase::paused, Event::play}, PlaybackPhase::playing()},
    {{Phase::paused, Event::pause}, PlaybackPhase::paused()},
    {{Phase::paused, Event::seek}, PlaybackPhase::paused()},
    {{Phase::paused, Event::close}, PlaybackPhase::idle()},
    {{Phase::paused, Event::fail}, PlaybackPhase::failed("new")},
    {{Phase::playing, Event::play}, PlaybackPhase::playing()},
    {{Phase::playing, Event::pause}, PlaybackPhase::paused()},
    {{Phase::playing, Event::seek}, PlaybackPhase::playing()},
    {{Phase::playing, Event::reachedEnd}, PlaybackPhase::ended()},
    {{Phase::playing, Event::close}, PlaybackPhase::idle()},
    {{Phase::playing, Event::fail}, PlaybackPhase::failed("new")},
    {{Phase::ended, Event::play}, PlaybackPhase::playing()},
    {{Phase::ended, Event::seek}, PlaybackPhase::paused()},
    {{Phase::ended, Event::close}, PlaybackPhase::idle()},
    {{Phase::ended, Event::fail}, PlaybackPhase::failed("new")},
    {{Phase::failed, Event::open}, PlaybackPhase::loading()},
    {{Phase::failed, Event::close}, PlaybackPhase::idle()},
};

// A machine brought into `phase` through accepted events only.
PlaybackStateMachine machineIn(const PlaybackPhase& phase) {
    PlaybackStateMachine machine;
    std::vector<PlaybackEvent> path;
    switch (phase.kind()) {
    case Phase::idle:
        break;
    case Phase::loading:
        path = {PlaybackEvent::open()};
        break;
    case Phase::paused:
        path = {PlaybackEvent::open(), PlaybackEvent::opened()};
        break;
    case Phase::playing:
        path = {PlaybackEvent::open(), PlaybackEvent::opened(), PlaybackEvent::play()};
        break;
    case Phase::ended:
        path = {PlaybackEvent::open(), PlaybackEvent::opened(), PlaybackEvent::play(),
                PlaybackEvent::reachedEnd()};
        break;
    case Phase::failed:
        path = {PlaybackEvent::open(), PlaybackEvent::fail(phase.message())};
        break;
    }
    for (const auto& event : path) {
        EXPECT_TRUE(machine.apply(event)) << toString(event);
    }
    EXPECT_EQ(machine.phase(), phase);
    return machine;
}

TEST(PlaybackStateMachine, StartsIdle) {
    EXPECT_EQ(PlaybackStateMachine().phase(), PlaybackPhase::idle());
    EXPECT_EQ(PlaybackPhase(), PlaybackPhase::idle());
}

TEST(PlaybackStateMachine, TransitionTableCoversEveryPhaseAndEvent) {
    for (const auto& from : allPhases) {
        for (const auto& event : allEvents) {
            SCOPED_TRACE(toString(from) + " on " + toString(event));
            auto it = expectedTable.find({from.kind(), event.kind()});
            std::optional<PlaybackPhase> expected;
            if (it != expectedTable.end()) {
                expected = it->second;
            }
            EXPECT_EQ(PlaybackStateMachine::transition(from, event), expected);

            PlaybackStateMachine machine = machineIn(from);
            EXPECT_EQ(machine.apply(event), expected.has_value());
            EXPECT_EQ(machine.phase(), expected.value_or(from));
        }
    }
}

TEST(PlaybackStateMachine, AcceptedEventThatKeepsThePhaseStillReturnsTrue) {
    PlaybackStateMachine playing = machineIn(PlaybackPhase::playing());
    EXPECT_TRUE(playing.apply(PlaybackEvent::seek()));
    EXPECT_EQ(playing.phase(), PlaybackPhase::playing());

    PlaybackStateMachine idle;
    EXPECT_TRUE(idle.apply(PlaybackEvent::close()));
    EXPECT_FALSE(idle.apply(PlaybackEvent::seek()));
    EXPECT_EQ(idle.phase(), PlaybackPhase::idle());
}

TEST(PlaybackStateMachine, FirstFailureMessageStays) {
    PlaybackStateMachine machine = machineIn(PlaybackPhase::failed("B"));
    EXPECT_FALSE(machine.apply(PlaybackEvent::fail("A")));
    EXPECT_EQ(machine.phase(), PlaybackPhase::failed("B"));

    PlaybackStateMachine loading = machineIn(PlaybackPhase::loading());
    EXPECT_TRUE(loading.apply(PlaybackEvent::fail("A")));
    EXPECT_EQ(loading.phase(), PlaybackPhase::failed("A"));
    EXPECT_EQ(loading.phase().message(), "A");
}

TEST(PlaybackStateMachine, FailedCanBeReopened) {
    PlaybackStateMachine machine = machineIn(PlaybackPhase::failed("x"));
    EXPECT_TRUE(machine.apply(PlaybackEvent::open()));
    EXPECT_TRUE(machine.apply(PlaybackEvent::opened()));
    EXPECT_EQ(machine.phase(), PlaybackPhase::paused());
    EXPECT_EQ(machine.phase().message(), "");
}

TEST(PlaybackPhase, EqualityAndIsActive) {
    EXPECT_EQ(PlaybackPhase::failed("a"), PlaybackPhase::failed("a"));
    EXPECT_NE(PlaybackPhase::failed("a"), PlaybackPhase::failed("b"));
    EXPECT_NE(PlaybackPhase::failed(""), PlaybackPhase::idle());
    EXPECT_NE(PlaybackEvent::fail("a"), PlaybackEvent::fail("b"));
    EXPECT_EQ(PlaybackEvent::fail("a"), PlaybackEvent::fail("a"));
    EXPECT_NE(PlaybackEvent::fail(""), PlaybackEvent::close());

    const std::map<Phase, bool> active = {
        {Phase::idle, false},   {Phase::loading, false}, {Phase::paused, true},
        {Phase::playing, true}, {Phase::ended, true},    {Phase::failed, false},
    };
    for (const auto& phase : allPhases) {
        EXPECT_EQ(phase.isActive(), active.at(phase.kind())) << toString(phase);
    }
}

} // namespace
} // namespace orvanto
