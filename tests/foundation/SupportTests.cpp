/*
 * Exercises the helpers that playback code shares: file and remote locations, a serial task queue,
 * promises with their completions, and the replaceable log sink. Work is often handed to another
 * thread here, and sync, get, waitFor or join marks the point after which its results may be read.
 * Promise and completion are two ends of one shared state, which the cross-thread test fulfils
 * from a SerialQueue. The log test swaps a process-wide sink and must put the default back before
 * its locals go away.
 */
#include "PlaybackCore/Foundation/Completion.h"
#include "PlaybackCore/Foundation/Log.h"
#include "PlaybackCore/Foundation/MediaUrl.h"
#include "PlaybackCore/Foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace orvanto;
using namespace std::chrono_literals;

TEST(MediaUrl, ArgumentsBecomePathsOrRemoteUrls) {
    struct Case {
        std::string text;
        bool isFile;
        std::string path;
        std::string name;
    };
    const Case cases[] = {
        {"/media/a film.mkv", true, "/media/a film.mkv", "a film.mkv"},
        {"relative/clip.mp4", true, "relative/clip.mp4", "clip.mp4"},
        {"file:///media/a%20film.mkv", true, "/media/a film.mkv", "a film.mkv"},
        {"file://localhost/tmp/x.mp4", true, "/tmp/x.mp4", "x.mp4"},
        {"https://example.invalid/dir/movie.mp4?x=1", false, "", "movie.mp4"},
        {"smb://server/share/", false, "", "share"},
    };
    for (const auto& c : cases) {
        auto url = MediaUrl::fromString(c.text);
        EXPECT_EQ(url.isFile(), c.isFile) << c.text;
        if (c.isFile) {
            EXPECT_EQ(url.path().string(), c.path) << c.text;
        } else {
            EXPECT_EQ(url.absoluteString(), c.text);
        }
        EXPECT_EQ(url.lastPathComponent(), c.name) << c.text;
    }
    // The reverse direction escapes the space and both UTF-8 bytes of ü (C3 BC) but keeps the
    // slashes.
    EXPECT_EQ(MediaUrl::fromPath("/a b/ü.mkv").absoluteString(), "file:///a%20b/%C3%BC.mkv");
}

TEST(SerialQueue, RunsTasksInOrderOnItsOwnThread) {
    SerialQueue queue("test");
    std::vector<int> order;
    std::atomic<bool> onQueue{false};
    for (int i = 0; i < 100; ++i) {
        // order needs no lock: the tasks run one at a time, and the sync below waits behind all
        // 100 of them before this thread reads it.
        queue.async([&, i] { order.push_back(i); });
    }
    queue.sync([&] { onQueue = queue.isCurrent(); });
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST(SerialQueue, DelayedTasksRunByDueTimeThenSubmission) {
    SerialQueue queue("test");
    std::vector<int> order;
    std::mutex mutex;
    auto record = [&](int v) {
        std::lock_guard lock(mutex);
        order.push_back(v);
    };
    // Submitted out of order on purpose: the 30 ms task comes first but is due last, and the two
    // 10 ms tasks must keep their submission order.
    queue.asyncAfter(30ms, [&] { record(3); });
    queue.asyncAfter(10ms, [&] { record(1); });
    queue.asyncAfter(10ms, [&] { record(2); });
    queue.async([&] { record(0); });
    // Sleeps well past the longest delay; the empty sync then waits for a task that is still
    // running.
    std::this_thread::sleep_for(80ms);
    queue.sync([] {});
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(SerialQueue, SyncPropagatesExceptionsAndRunsInlineOnTheQueue) {
    SerialQueue queue("test");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("x"); }), std::runtime_error);
    int depth = 0;
    // The inner sync is called on the queue's own thread. Waiting for its turn there would
    // deadlock, so it has to run inline.
    queue.sync([&] { queue.sync([&] { depth = 2; }); });
    EXPECT_EQ(depth, 2);
}

TEST(SerialQueue, DestructionDropsPendingDelayedTasks) {
    // Shared with the task by value, so the flag outlives both the queue and the task.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        SerialQueue queue("test");
        queue.asyncAfter(10s, [ran] { *ran = true; });
    }
    EXPECT_FALSE(*ran);
}

TEST(Completion, ContinuationRunsOnceWithValueOrError) {
    Promise<int> promise;
    auto completion = promise.completion();
    int seen = 0;
    // Attached before the value exists. seen is read right after resolve() with no waiting, so the
    // continuation must run inside that call.
    completion.then([&](Result<int> r) { seen = r.value(); });
    EXPECT_FALSE(completion.isReady());
    promise.resolve(7);
    promise.resolve(8); // ignored
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(completion.get(), 7);

    Promise<void> failing;
    // fulfil() turns the exception into a failed result, which then() delivers as a value and
    // get() throws again.
    failing.fulfil([] { throw std::runtime_error("nope"); });
    bool failed = false;
    // Attached after fulfilment, so it must run at once.
    failing.completion().then([&](Result<void> r) { failed = !r.ok(); });
    EXPECT_TRUE(failed);
    EXPECT_THROW(failing.completion().get(), std::runtime_error);
}

TEST(Completion, CrossThreadFulfilment) {
    SerialQueue queue("server");
    Promise<std::string> promise;
    // The task holds a copy of the promise, and copies share one state: resolving this one
    // completes the completion taken from the original.
    queue.asyncAfter(5ms, [promise]() mutable { promise.resolve("done"); });
    auto completion = promise.completion();
    EXPECT_TRUE(completion.waitFor(2s));
    EXPECT_EQ(completion.get(), "done");
}

TEST(Log, LinesReachTheSinkWholeWithTheirCategoryAndFailuresAreDescribed) {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink captures locals by reference, so it has to be removed before they are destroyed.
    setLogSink([&](LogCategory category, LogLevel level, std::string_view message) {
        std::lock_guard lock(mutex);
        lines.push_back(std::string(logCategoryName(category)) +
                        (level == LogLevel::warning ? " W " : " ? ") + std::string(message));
    });
    try {
        throw std::runtime_error("disk gone");
    } catch (...) {
        // Describes the exception being handled, so it has to be called inside the catch block.
        logCurrentException(LogCategory::library, "saving");
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int k = 0; k < 100; ++k) {
                logLine(LogCategory::engine, LogLevel::warning, "many");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    setLogSink({}); // back to standard error
    logLine(LogCategory::tools, LogLevel::info, "not captured");

    // One line from the exception plus 4 threads times 100 lines; the line logged after the reset
    // is not among them.
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(lines.front(), "orvanto.library W saving: disk gone");
    EXPECT_EQ(lines.back(), "orvanto.engine W many");
}
