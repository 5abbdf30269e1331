// The snapshot stream: newest value only, end after finish, wake-ups from any thread.

#include "PlaybackCore/Engine/SnapshotStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

namespace orvanto {
namespace {

// Only the time is set; the tests use it to tell one snapshot from another.
PlaybackSnapshot at(double time) {
    PlaybackSnapshot s;
    s.time = time;
    return s;
}

TEST(SnapshotStream, KeepsOnlyTheNewestUntakenValue) {
    SnapshotStream stream;
    // Taking from an empty stream returns at once instead of waiting, and empty is not the same as
    // finished.
    auto take = stream.latest();
    EXPECT_FALSE(take.snapshot);
    EXPECT_FALSE(take.finished);

    stream.yield(at(1));
    stream.yield(at(2));
    take = stream.latest();
    ASSERT_TRUE(take.snapshot);
    EXPECT_EQ(take.snapshot->time, 2);
    EXPECT_FALSE(take.finished);
    EXPECT_FALSE(stream.latest().snapshot); // taken once only
}

TEST(SnapshotStream, EndsAfterTheLastValueAndIgnoresLaterOnes) {
    SnapshotStream stream;
    stream.yield(at(7));
    stream.finish();
    stream.yield(at(8)); // after the end: dropped
    // The last value and the end arrive in one take, so a consumer must handle the snapshot before
    // it acts on finished.
    auto take = stream.latest();
    ASSERT_TRUE(take.snapshot);
    EXPECT_EQ(take.snapshot->time, 7);
    EXPECT_TRUE(take.finished);
    take = stream.latest();
    EXPECT_FALSE(take.snapshot);
    EXPECT_TRUE(take.finished);
    EXPECT_TRUE(stream.isFinished());
}

TEST(SnapshotStream, WakesTheConsumerForValuesAndTheEnd) {
    SnapshotStream stream;
    int wakes = 0;
    stream.setWakeUp([&] { ++wakes; });
    EXPECT_EQ(wakes, 0); // nothing waiting yet
    stream.yield(at(1));
    stream.yield(at(2));
    stream.finish();
    stream.finish(); // idempotent
    // Each yield wakes, even though the first value was never taken, and so does the first finish:
    // 1 + 1 + 1 = 3.
    EXPECT_EQ(wakes, 3);

    // A consumer that arrives late is woken at once for what is waiting.
    SnapshotStream late;
    late.yield(at(1));
    int lateWakes = 0;
    late.setWakeUp([&] { ++lateWakes; });
    EXPECT_EQ(lateWakes, 1);
}

TEST(SnapshotStream, WakeUpMayTakeAtOnce) {
    SnapshotStream stream;
    std::optional<double> seen;
    stream.setWakeUp([&] {
        if (auto take = stream.latest(); take.snapshot) {
            seen = take.snapshot->time;
        }
    });
    stream.yield(at(3)); // the callback runs outside the stream's lock
    EXPECT_EQ(seen, 3);
}

TEST(SnapshotStream, ConsumerOnAnotherThreadSeesIncreasingValuesAndTheLastOne) {
    auto stream = std::make_shared<SnapshotStream>();
    std::mutex mutex;
    std::condition_variable woken;
    bool pending = false;
    // The flag remembers a wake-up that comes while the consumer is not waiting; a bare
    // notification would be lost then.
    stream->setWakeUp([&] {
        std::lock_guard lock(mutex);
        pending = true;
        woken.notify_one();
    });

    constexpr int count = 20000;
    std::thread producer([stream] {
        for (int i = 1; i <= count; ++i) {
            stream->yield(at(i));
        }
        stream->finish();
    });

    double last = 0;
    bool finished = false;
    while (!finished) {
        {
            std::unique_lock lock(mutex);
            woken.wait(lock, [&] { return pending; });
            // The flag is cleared before the take. A value arriving after the take sets it again
            // and gets another turn, whereas clearing it afterwards could erase that wake-up and
            // leave the consumer waiting forever.
            pending = false;
        }
        auto take = stream->latest();
        // A turn may find nothing new, because the previous take can already have collected the
        // value that this wake-up announced.
        if (take.snapshot) {
            // Values may be skipped when the producer is faster, but none may come twice or out of
            // order.
            EXPECT_GT(take.snapshot->time, last);
            last = take.snapshot->time;
        }
        finished = take.finished;
    }
    producer.join();
    // However many values were skipped, the one yielded just before finish() must get through.
    EXPECT_EQ(last, count);
}

} // namespace
} // namespace orvanto
