/*
 * The tests cover a picture queue that releases pictures by clock time, the display layer that
 * joins such a queue to a synchronizer clock, and a display that draws from its own thread. The
 * first group passes the clock time straight to pictureDue. The layer tests instead move an atomic
 * nanosecond counter that the render targets read through a callback, so they need no real
 * waiting. A picture goes in through enqueue and comes out through pictureDue or
 * copyDisplayedPicture, and the displayed and dropped counters are checked against that path.
 */
#include "MediaPlatform/NullDisplay.h"
#include "MediaPlatform/PixelBufferPool.h"
#include "MediaPlatform/RenderTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace orvanto {
namespace {

class VideoRendererTest : public testing::Test {
protected:
    // Gives the sample both a pixel buffer and a valid time, because a sample lacking either one
    // puts the renderer into the failed state.
    VideoSample picture(double seconds, double duration = 0.04) {
        VideoSample sample;
        sample.pixelBuffer = pool_->createPixelBuffer();
        sample.presentationTime = MediaTime::fromSeconds(seconds, MediaTime::kVideoTimescale);
        sample.duration = MediaTime::fromSeconds(duration, MediaTime::kVideoTimescale);
        return sample;
    }
    // The value -1 stands for "no picture". It can't be mistaken for a real time, since the tests
    // queue no picture before zero.
    static double timeOf(const std::optional<VideoSample>& sample) {
        return sample ? sample->presentationTime.seconds() : -1.0;
    }

    std::shared_ptr<PixelBufferPool> pool_ =
        PixelBufferPool::create({PixelFormat::nv12, 16, 16, false});
    // GoogleTest builds a new fixture for each test, so the queue, the counters and the status
    // start fresh every time.
    VideoRenderer renderer_;
};

TEST_F(VideoRendererTest, HandsOutTheNewestDuePictureAndCountsOvertakenOnesAsDropped) {
    for (double t : {0.0, 0.04, 0.08, 0.12}) {
        renderer_.enqueue(picture(t));
    }
    struct Step {
        double now;
        double shown; // -1: nothing yet
        std::int64_t displayed;
        std::int64_t dropped;
    };
    // The rows share one renderer and its counters add up, so their order matters. At 0.0797 the
    // picture for 0.08 is 0.3 ms early and still counts as due; taking it passes over 0.04, which
    // becomes the single drop.
    const Step steps[] = {
        {-0.01, -1, 0, 0},    // before the first picture
        {0.0, 0.0, 1, 0},     // exactly due
        {0.03, 0.0, 1, 0},    // same picture stays on screen, not counted again
        {0.0797, 0.08, 2, 1}, // within the rounding tolerance; 0.04 was never shown
        {5.0, 0.12, 3, 1},    // the last picture stays after its end
        {6.0, 0.12, 3, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(step.now)), step.shown);
        EXPECT_EQ(renderer_.framesDisplayed(), step.displayed);
        EXPECT_EQ(renderer_.framesDropped(), step.dropped);
    }
    // The total is displayed plus dropped: 3 + 1 = 4.
    EXPECT_EQ(renderer_.performanceMetrics(), (VideoPerformanceMetrics{4, 1}));
    EXPECT_DOUBLE_EQ(timeOf(renderer_.currentPicture()), 0.12);
}

TEST_F(VideoRendererTest, KeepsOutOfOrderPicturesInTimeOrder) {
    for (double t : {0.2, 0.0, 0.1, 0.3}) {
        renderer_.enqueue(picture(t));
    }
    // Each picture is asked for before the next one is due, so none is overtaken. At 0.15, for
    // example, 0.1 is due while 0.2 still waits, although 0.2 was enqueued first.
    EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(0.0)), 0.0);
    EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(0.15)), 0.1);
    EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(0.25)), 0.2);
    EXPECT_EQ(renderer_.framesDropped(), 0);
}

TEST_F(VideoRendererTest, FlushDropsTheQueueUncountedAndKeepsThePictureOnScreen) {
    renderer_.enqueue(picture(0.0));
    renderer_.enqueue(picture(0.04));
    // The first picture must be taken before the flush: that puts it on screen and leaves only
    // 0.04 in the queue.
    ASSERT_TRUE(renderer_.pictureDue(0.0));
    renderer_.flush();
    EXPECT_EQ(renderer_.queuedCount(), 0u);
    // At 1.0 the picture for 0.04 would be due if it were still queued, so getting 0.0 back shows
    // that the flush removed it and left the screen alone.
    EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(1.0)), 0.0);
    EXPECT_EQ(renderer_.framesDropped(), 0);
    // After a seek back the new pictures show as they come due.
    renderer_.enqueue(picture(0.5));
    EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(0.5)), 0.5);
}

TEST_F(VideoRendererTest, BadSamplesOrOverflowFailUntilFlushed) {
    VideoSample noBuffer = picture(0.0);
    noBuffer.pixelBuffer.reset();
    VideoSample noTime = picture(0.0);
    noTime.presentationTime = MediaTime::invalid();
    // Both samples run through the same renderer, which works only because flush clears the
    // failure left by the first one.
    for (VideoSample* bad : {&noBuffer, &noTime}) {
        renderer_.enqueue(*bad);
        EXPECT_EQ(renderer_.status(), VideoRendererStatus::failed);
        renderer_.enqueue(picture(0.0)); // refused while failed
        EXPECT_EQ(renderer_.queuedCount(), 0u);
        renderer_.flush();
        EXPECT_EQ(renderer_.status(), VideoRendererStatus::ok);
    }
    // The bound is inclusive, so this enqueues one picture more than the limit. Nothing is taken
    // out meanwhile; the last picture triggers the failure and isn't stored, which is why the
    // count stays exactly at the limit.
    for (std::size_t i = 0; i <= VideoRenderer::kMaxQueuedSamples; ++i) {
        renderer_.enqueue(picture(static_cast<double>(i) * 0.01));
    }
    EXPECT_EQ(renderer_.status(), VideoRendererStatus::failed);
    EXPECT_EQ(renderer_.queuedCount(), VideoRenderer::kMaxQueuedSamples);
}

TEST_F(VideoRendererTest, ObserverHearsOfEachPictureOnceWithTheClockTime) {
    // The observer holds this local vector by reference, so it must not be called once the test
    // body has ended.
    std::vector<std::pair<double, double>> seen; // (picture time, clock time)
    renderer_.setPresentationObserver([&seen](const VideoSample& sample, double clock) {
        seen.emplace_back(sample.presentationTime.seconds(), clock);
    });
    renderer_.enqueue(picture(0.0));
    renderer_.enqueue(picture(0.04));
    // The call at 0.01 shows picture 0.0 and reports it, the one at 0.02 finds the same picture
    // and reports nothing, and the one at 0.05 reports 0.04. The reported clock is the time passed
    // to pictureDue, not the picture's own time.
    renderer_.pictureDue(0.01);
    renderer_.pictureDue(0.02);
    renderer_.pictureDue(0.05);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0].first, 0.0);
    EXPECT_DOUBLE_EQ(seen[0].second, 0.01);
    EXPECT_DOUBLE_EQ(seen[1].first, 0.04);
    // A null observer ends the reports: picture 0.08 is due at 0.1, yet the list keeps its two
    // entries.
    renderer_.setPresentationObserver(nullptr);
    renderer_.enqueue(picture(0.08));
    renderer_.pictureDue(0.1);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(RenderTargets, MadeWithoutAudioDeviceAreWiredToOneStoppedClock) {
    // The counter is shared so that the callback, which holds its own copy of the pointer, can
    // read it for as long as the targets keep the callback.
    auto now = std::make_shared<std::atomic<std::int64_t>>(0);
    RenderTargets targets = RenderTargets::makeWithoutAudioDevice([now] { return now->load(); });
    ASSERT_TRUE(targets.displayLayer && targets.videoRenderer && targets.audioRenderer &&
                targets.synchronizer);
    EXPECT_EQ(targets.videoRenderer, targets.displayLayer->sampleBufferRenderer());
    EXPECT_EQ(targets.displayLayer->synchronizer(), targets.synchronizer);
    EXPECT_FALSE(targets.audioRenderer->hasOutput());
    EXPECT_EQ(targets.audioRenderer->playingFramePosition(), -1.0);
    *now += 1'000'000'000;
    // The monotonic counter has just moved by a full second, but at rate 0 the media time doesn't
    // follow it.
    EXPECT_EQ(targets.synchronizer->currentTime(), 0.0);
    EXPECT_EQ(targets.synchronizer->rate(), 0.0);
    // Audio given to a renderer without output is dropped quietly.
    AudioSample sound;
    sound.samples.assign(960, 0.1f);
    sound.sampleRate = 48000;
    sound.presentationTime = MediaTime::zero();
    // No check follows these two calls; the test asks only that enqueue and flush return normally
    // without an output.
    targets.audioRenderer->enqueue(sound);
    targets.audioRenderer->flush();
}

// A manual clock for render targets: nanoseconds on the monotonic timebase.
class ManualTargets {
public:
    // The callback copies the pointer rather than capturing this, so it doesn't depend on the
    // address of the ManualTargets object.
    ManualTargets()
        : targets(RenderTargets::makeWithoutAudioDevice([now = now_] { return now->load(); })) {}

    // Converts to whole nanoseconds and cuts off the rest: 1/30 s becomes 33,333,333. Media time
    // follows the counter only while the synchronizer's rate isn't zero.
    void advance(double seconds) { *now_ += static_cast<std::int64_t>(seconds * 1e9); }
    void enqueue(double seconds) {
        VideoSample sample;
        sample.pixelBuffer = pool_->createPixelBuffer();
        sample.presentationTime = MediaTime::fromSeconds(seconds, MediaTime::kVideoTimescale);
        sample.duration = MediaTime::fromSeconds(1.0 / 30, MediaTime::kVideoTimescale);
        targets.videoRenderer->enqueue(std::move(sample));
    }

private:
    // Members are initialized in the order they are declared, and the initializer of targets
    // copies this pointer. It must therefore stay above targets, or the callback would be built
    // from a pointer that doesn't exist yet.
    std::shared_ptr<std::atomic<std::int64_t>> now_ =
        std::make_shared<std::atomic<std::int64_t>>(0);
    std::shared_ptr<PixelBufferPool> pool_ =
        PixelBufferPool::create({PixelFormat::nv12, 16, 16, false});

public:
    RenderTargets targets;
};

// Nobody draws (a hidden window, a controller without a view): each enqueue releases what a
// due successor overtook, so the queue holds one due picture plus what lies ahead.
TEST(DisplayLayer, QueueStaysBoundedByTheClockWithoutADrawer) {
    ManualTargets rig;
    auto& renderer = *rig.targets.videoRenderer;
    struct Step {
        const char* what;
        double rate;          // set with the clock's current time before enqueueing
        double advance;       // seconds the monotonic clock moves before enqueueing
        double enqueue;       // picture time enqueued
        std::size_t queued;   // then
        std::int64_t dropped; // then
    };
    // The rows build on one another. In the third, five seconds pass at rate 0 and the clock stays
    // at 0. In the fourth it reaches 1.0, so 0.0, 0.04 and 0.08 give way to 1.0, making three
    // drops. Picture 0.5 is older than the due 1.0 and is dropped on arrival. At 1.05 picture 1.04
    // replaces 1.0, the fifth drop, while 1.08 waits.
    const Step steps[] = {
        {"paused: the first picture is due, none overtaken", 0, 0, 0.0, 1, 0},
        {"paused: pictures ahead wait", 0, 0, 0.04, 2, 0},
        {"paused: still waiting", 0, 5, 0.08, 3, 0},
        {"playing: 1 s later all but the newest due picture go", 1, 1.0, 1.0, 1, 3},
        {"a picture ahead of the clock waits", 1, 0, 1.04, 2, 3},
        {"a late picture out of order is overtaken at once", 1, 0, 0.5, 2, 4},
        {"the clock passes 1.04: 1.0 is overtaken", 1, 0.05, 1.08, 2, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Passing the current time back in changes the rate without a jump. The rate has to be set
        // before the counter moves, and the counter has to move before the enqueue, because the
        // enqueue is what releases overtaken pictures.
        rig.targets.synchronizer->setRate(step.rate, rig.targets.synchronizer->currentTime());
        rig.advance(step.advance);
        rig.enqueue(step.enqueue);
        EXPECT_EQ(renderer.queuedCount(), step.queued);
        EXPECT_EQ(renderer.framesDropped(), step.dropped);
        EXPECT_EQ(renderer.status(), VideoRendererStatus::ok);
    }
    // A drawer arriving later shows the newest due picture; nothing is counted twice.
    auto shown = rig.targets.displayLayer->copyDisplayedPicture();
    ASSERT_TRUE(shown);
    // The clock stands at 1.05, so 1.04 is due and 1.08 isn't. The seven pictures add up: five
    // dropped, one displayed, one still queued.
    EXPECT_DOUBLE_EQ(shown->presentationTime.seconds(), 1.04);
    EXPECT_EQ(renderer.framesDisplayed(), 1);
    EXPECT_EQ(renderer.framesDropped(), 5);
}

// A minute of 30 fps play with the engine's look-ahead and nobody drawing: the queue never
// reaches the failure limit and every picture is accounted for.
TEST(DisplayLayer, LongPlayWithoutADrawerKeepsTheQueueShort) {
    ManualTargets rig;
    auto& renderer = *rig.targets.videoRenderer;
    rig.targets.synchronizer->setRate(1, 0.0);
    constexpr int kPictures = 1800;
    std::size_t longest = 0;
    for (int i = 0; i < kPictures; ++i) {
        rig.enqueue(i / 30.0);
        longest = std::max(longest, renderer.queuedCount());
        // The engine stays 0.2 s ahead of the clock.
        if (i >= 6) {
            rig.advance(1.0 / 30);
        }
    }
    // Pictures 0 to 5 arrive with the clock at zero, which gives the lead of 6/30 = 0.2 s. From
    // then on, when picture i arrives the clock is near (i - 6)/30, so the queue holds about seven
    // pictures, from i - 6 to i. The limit of 8 leaves room for one more at a rounding edge.
    EXPECT_LE(longest, 8u);
    EXPECT_EQ(renderer.status(), VideoRendererStatus::ok);
    // Nothing was displayed, so dropped and still queued pictures must together make up all 1800.
    EXPECT_EQ(renderer.framesDropped() + static_cast<std::int64_t>(renderer.queuedCount()),
              kPictures);
}

TEST(DisplayLayer, NextDueTimeFollowsTheQueueAndTheClock) {
    struct Case {
        const char* what;
        double rate;
        std::vector<double> queued; // picture times, clock at 1.0
        std::optional<double> due;
    };
    // The counter never moves here, so the clock stays at 1.0 even at rate 1. An overdue picture
    // is reported with its own time, 0.9, and not with the clock's time.
    const Case cases[] = {
        {"nothing queued", 1, {}, std::nullopt},
        {"playing: the earliest queued picture", 1, {1.5, 1.2}, 1.2},
        {"paused before the next picture: never", 0, {1.2}, std::nullopt},
        {"paused with a picture already due (a seek): now", 0, {0.9, 1.3}, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualTargets rig;
        rig.targets.synchronizer->setRate(c.rate, 1.0);
        for (double t : c.queued) {
            rig.enqueue(t);
        }
        EXPECT_EQ(rig.targets.displayLayer->nextDueTime(), c.due);
    }
}

TEST(DisplayLayer, WakesTheDrawerOnQueueAndClockChangesUntilRemoved) {
    ManualTargets rig;
    std::atomic<int> wakes{0};
    rig.targets.displayLayer->setWakeUp([&wakes] { ++wakes; });
    struct Step {
        const char* what;
        std::function<void()> action;
    };
    const Step steps[] = {
        {"enqueue",
         [&] {
             rig.enqueue(0.0);
         }},
        {"flush",
         [&] {
             rig.targets.videoRenderer->flush();
         }},
        {"play",
         [&] {
             rig.targets.synchronizer->setRate(1, 0.0);
         }},
        {"pause",
         [&] {
             rig.targets.synchronizer->setRate(0, 0.5);
         }},
    };
    // Each action must wake the drawer exactly once. Comparing with a count read just before the
    // action keeps the steps independent of each other.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = wakes.load();
        step.action();
        EXPECT_EQ(wakes.load(), before + 1);
    }
    // Drawing itself wakes nobody: it would loop.
    rig.enqueue(0.5);
    // The count is read after the enqueue, which causes a wake-up of its own. The last step paused
    // the clock at 0.5, so the picture just queued is due and the draw has something to take.
    const int beforeDrawing = wakes.load();
    rig.targets.displayLayer->copyDisplayedPicture();
    EXPECT_EQ(wakes.load(), beforeDrawing);

    // After removal, neither a new picture nor a rate change may reach the callback.
    rig.targets.displayLayer->setWakeUp(nullptr);
    const int last = wakes.load();
    rig.enqueue(1.0);
    rig.targets.synchronizer->setRate(1, 0.0);
    EXPECT_EQ(wakes.load(), last);
}

// The null display draws on its own thread while the engine's thread enqueues: every
// picture ends up displayed or dropped, and the last one is on screen.
TEST(NullDisplay, DrawsDuePicturesOnItsOwnThread) {
    auto now = std::make_shared<std::atomic<std::int64_t>>(0);
    RenderTargets targets = RenderTargets::makeWithoutAudioDevice([now] { return now->load(); });
    auto pool = PixelBufferPool::create({PixelFormat::bgra, 8, 8, false});
    std::atomic<int> observed{0};
    targets.videoRenderer->setPresentationObserver(
        [&observed](const VideoSample&, double) { ++observed; });
    targets.synchronizer->setRate(1.0, 0.0);
    constexpr int kPictures = 60;
    {
        // The inner scope destroys the display before the counters are read below, while the
        // targets, the pool and the observer's counter are still alive.
        NullDisplay display(targets.displayLayer, std::chrono::milliseconds(1));
        std::thread engine([&] {
            for (int i = 0; i < kPictures; ++i) {
                VideoSample sample;
                sample.pixelBuffer = pool->createPixelBuffer();
                // Times are given in whole ticks instead of seconds, so the last picture can be
                // compared exactly at the end.
                sample.presentationTime = MediaTime{i * 1500, MediaTime::kVideoTimescale};
                sample.duration = MediaTime{1500, MediaTime::kVideoTimescale};
                targets.videoRenderer->enqueue(std::move(sample));
                *now += 20'000'000; // the clock moves 20 ms per picture of 16.7 ms
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        engine.join();
        // By now the counter stands at 60 x 20 ms = 1.2 s and the last picture is due at about 59
        // x 16.7 ms = 0.98 s, so the queue can drain without further clock movement. The deadline
        // turns a stuck display into a failed check instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (targets.videoRenderer->queuedCount() > 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const VideoPerformanceMetrics metrics = targets.videoRenderer->performanceMetrics();
    // How many pictures are shown and how many dropped depends on thread timing. Only the total
    // and the match between the displayed count and the observer's calls are fixed.
    EXPECT_EQ(metrics.totalNumberOfFrames, kPictures);
    EXPECT_EQ(targets.videoRenderer->framesDisplayed(), observed.load());
    auto current = targets.videoRenderer->currentPicture();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->presentationTime.value, (kPictures - 1) * 1500);
}

} // namespace
} // namespace orvanto
