/*
 * The tests send events to a playback state machine that starts idle, and check both whether each
 * event is accepted and which phase follows. The static transition answers for a given phase and
 * event without needing a machine, while apply moves a machine and reports acceptance; a refused
 * event leaves the phase as it was. A helper brings a new machine into a wanted phase through
 * accepted events, so later tests can start from there. Failures carry a message, which takes part
 * in comparing phases and events.
 */
#include "PlaybackCore/State/PlaybackStateMachine.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanto {

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// PlaybackPhase and outside the unnamed one.
void PrintTo(const PlaybackPhase& phase, std::ostream* os) {
    *os << toString(phase);
}

namespace {

using Phase = PlaybackPhase::Kind;

// Holds one phase of each kind handled in machineIn. A new kind has to be added here, in that
// switch and in the map of the isActive test, whose lookup throws for a missing key.
const std::vector<PlaybackPhase> allPhases = {
    PlaybackPhase::idle(),    PlaybackPhase::loading(), PlaybackPhase::paused(),
    PlaybackPhase::playing(), PlaybackPhase::ended(),   PlaybackPhase::failed("old"),
};

// A machine brought into `phase` through accepted events only.
PlaybackStateMachine machineIn(const PlaybackPhase& phase) {
    PlaybackStateMachine machine;
    std::vector<PlaybackEvent> path;
    // Each path starts at idle and extends the one before it, apart from failed, which branches
    // off after open.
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
        // The open event is needed first because fail is refused while idle. The message is passed
        // on so that the final comparison, which includes it, can succeed.
        path = {PlaybackEvent::open(), PlaybackEvent::fail(phase.message())};
        break;
    }
    for (const auto& event : path) {
        // EXPECT is used because the ASSERT macros return without a value and so can't be used in
        // a function that returns a machine.
        EXPECT_TRUE(machine.apply(event)) << toString(event);
    }
    EXPECT_EQ(machine.phase(), phase);
    return machine;
}

TEST(PlaybackStateMachine, StartsIdle) {
    EXPECT_EQ(PlaybackStateMachine().phase(), PlaybackPhase::idle());
    EXPECT_EQ(PlaybackPhase(), PlaybackPhase::idle());
}

TEST(PlaybackStateMachine, CloseReturnsEveryPhaseToIdle) {
    // Idle is in the list too, so close must be accepted even where it changes nothing.
    for (const auto& from : allPhases) {
        SCOPED_TRACE(toString(from));
        PlaybackStateMachine machine = machineIn(from);
        EXPECT_TRUE(machine.apply(PlaybackEvent::close()));
        EXPECT_EQ(machine.phase(), PlaybackPhase::idle());
    }
}

TEST(PlaybackStateMachine, AFileLivesThroughOpenPlayEndAndSeekBack) {
    // A sequence of events from idle, each with whether it is accepted and the phase after.
    struct Step {
        PlaybackEvent event;
        bool accepted;
        PlaybackPhase after;
    };
    // Some rules are easy to miss in the rows. From the end, seek leads to paused but play goes
    // straight to playing. A second open is refused while loading, yet open is accepted after a
    // failure. Pause is refused at the end, and fail is refused while idle.
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a file played to its end and sought back",
         {{PlaybackEvent::open(), true, PlaybackPhase::loading()},
          {PlaybackEvent::opened(), true, PlaybackPhase::paused()},
          {PlaybackEvent::play(), true, PlaybackPhase::playing()},
          {PlaybackEvent::reachedEnd(), true, PlaybackPhase::ended()},
          {PlaybackEvent::seek(), true, PlaybackPhase::paused()},
          {PlaybackEvent::play(), true, PlaybackPhase::playing()},
          {PlaybackEvent::pause(), true, PlaybackPhase::paused()}}},
        {"transport before the file is open is refused",
         {{PlaybackEvent::play(), false, PlaybackPhase::idle()},
          {PlaybackEvent::open(), true, PlaybackPhase::loading()},
          {PlaybackEvent::play(), false, PlaybackPhase::loading()},
          {PlaybackEvent::seek(), false, PlaybackPhase::loading()},
          {PlaybackEvent::reachedEnd(), false, PlaybackPhase::loading()},
          {PlaybackEvent::open(), false, PlaybackPhase::loading()}}},
        {"the end is reached only while playing; play from the end restarts",
         {{PlaybackEvent::open(), true, PlaybackPhase::loading()},
          {PlaybackEvent::opened(), true, PlaybackPhase::paused()},
          {PlaybackEvent::reachedEnd(), false, PlaybackPhase::paused()},
          {PlaybackEvent::play(), true, PlaybackPhase::playing()},
          {PlaybackEvent::reachedEnd(), true, PlaybackPhase::ended()},
          {PlaybackEvent::pause(), false, PlaybackPhase::ended()},
          {PlaybackEvent::play(), true, PlaybackPhase::playing()}}},
        {"a failure ends playback; only open or close leave it",
         {{PlaybackEvent::fail("early"), false, PlaybackPhase::idle()},
          {PlaybackEvent::open(), true, PlaybackPhase::loading()},
          {PlaybackEvent::opened(), true, PlaybackPhase::paused()},
          {PlaybackEvent::play(), true, PlaybackPhase::playing()},
          {PlaybackEvent::fail("lost"), true, PlaybackPhase::failed("lost")},
          {PlaybackEvent::play(), false, PlaybackPhase::failed("lost")},
          {PlaybackEvent::seek(), false, PlaybackPhase::failed("lost")},
          {PlaybackEvent::open(), true, PlaybackPhase::loading()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new machine, while the steps inside a case build on each other.
        PlaybackStateMachine machine;
        for (const auto& step : c.steps) {
            SCOPED_TRACE(toString(step.event));
            // The transition must be asked before apply, while the machine is still in the old
            // phase. For open from idle, asking afterwards would test open from loading, which is
            // refused.
            EXPECT_EQ(PlaybackStateMachine::transition(machine.phase(), step.event).has_value(),
                      step.accepted);
            EXPECT_EQ(machine.apply(step.event), step.accepted);
            // The phase is checked after refused events too, which shows that they leave no trace.
            EXPECT_EQ(machine.phase(), step.after);
        }
    }
}

TEST(PlaybackStateMachine, AcceptedEventThatKeepsThePhaseStillReturnsTrue) {
    PlaybackStateMachine playing = machineIn(PlaybackPhase::playing());
    // The result means "accepted", not "changed": seeking during play returns true and play goes
    // on.
    EXPECT_TRUE(playing.apply(PlaybackEvent::seek()));
    EXPECT_EQ(playing.phase(), PlaybackPhase::playing());

    PlaybackStateMachine idle;
    EXPECT_TRUE(idle.apply(PlaybackEvent::close()));
    // Close and seek both leave an idle machine idle, so only the return value tells the accepted
    // event from the refused one.
    EXPECT_FALSE(idle.apply(PlaybackEvent::seek()));
    EXPECT_EQ(idle.phase(), PlaybackPhase::idle());
}

TEST(PlaybackStateMachine, FirstFailureMessageStays) {
    PlaybackStateMachine machine = machineIn(PlaybackPhase::failed("B"));
    // A later failure is refused, so the message of the first cause, "B", isn't overwritten by
    // "A".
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
    // Reopening must also clear the old message; otherwise "x" would linger in a phase that has
    // nothing to do with the failure.
    EXPECT_EQ(machine.phase().message(), "");
}

TEST(PlaybackPhase, EqualityAndIsActive) {
    EXPECT_EQ(PlaybackPhase::failed("a"), PlaybackPhase::failed("a"));
    EXPECT_NE(PlaybackPhase::failed("a"), PlaybackPhase::failed("b"));
    // An empty message doesn't make a failure equal to idle, because the kind is compared as well.
    EXPECT_NE(PlaybackPhase::failed(""), PlaybackPhase::idle());
    EXPECT_NE(PlaybackEvent::fail("a"), PlaybackEvent::fail("b"));
    EXPECT_EQ(PlaybackEvent::fail("a"), PlaybackEvent::fail("a"));
    EXPECT_NE(PlaybackEvent::fail(""), PlaybackEvent::close());

    // The active phases are the ones reached once a file has been opened, and that includes ended,
    // from which play and seek are still accepted.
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
