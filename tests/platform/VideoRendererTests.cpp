#include "MediaPlatform/NullDisplay.h"
#include "MediaPlatform/PixelBufferPool.h"
#include "MediaPlatform/RenderTargets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orvanto {
namespace {

class VideoRendererTest : public testing::Test {
protected:
    VideoSample picture(double seconds, double duration = 0.04) {
        VideoSample sample;
        sample.pixelBuffer = pool_->createPixelBuffer();
        sample.presentationTime = MediaTime::fromSeconds(seconds, MediaTime::kVideoTimescale);
        sample.duration = MediaTime::fromSeconds(duration, MediaTime::kVideoTimescale);
        return sample;
    }
    static double timeOf(const std::optional<VideoSample>& sample) {
        return sample ? sample->presentationTime.seconds() : -1.0;
    }

    std::shared_ptr<PixelBufferPool> pool_ =
        PixelBufferPool::create({PixelFormat::nv12, 16, 16, false});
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
    EXPECT_EQ(renderer_.performanceMetrics(), (VideoPerformanceMetrics{4, 1}));
    EXPECT_DOUBLE_EQ(timeOf(renderer_.currentPicture()), 0.12);
}

TEST_F(VideoRendererTest, KeepsOutOfOrderPicturesInTimeOrder) {
    for (double t : {0.2, 0.0, 0.1, 0.3}) {
        renderer_.enqueue(picture(t));
    }
    EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(0.0)), 0.0);
    EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(0.15)), 0.1);
    EXPECT_DOUBLE_EQ(timeOf(renderer_.pictureDue(0.25)), 0.2);
    EXPECT_EQ(renderer_.framesDropped(), 0);
}

TEST_F(VideoRendererTest, FlushDropsTheQueueUncountedAndKeepsThePictureOnScreen) {
    renderer_.enqueue(picture(0.0));
    renderer_.enqueue(picture(0.04));
    ASSERT_TRUE(renderer_.pictureDue(0.0));
    renderer_.flush();
    EXPECT_EQ(renderer_.queuedCount(), 0u);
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
    for (VideoSample* bad : {&noBuffer, &noTime}) {
        renderer_.enqueue(*bad);
        EXPECT_EQ(renderer_.status(), VideoRendererStatus::failed);
        renderer_.enqueue(picture(0.0)); // refused while failed
        EXPECT_EQ(renderer_.queuedCount(), 0u);
        renderer_.flush();
        EXPECT_EQ(renderer_.status(), VideoRendererStatus::ok);
    }
    for (std::size_t i = 0; i <= VideoRenderer::kMaxQueuedSamples; ++i) {
        renderer_.enqueue(picture(static_cast<double>(i) * 0.01));
    }
    EXPECT_EQ(renderer_.status(), VideoRendererStatus::failed);
    EXPECT_EQ(renderer_.queuedCount(), VideoRenderer::kMaxQueuedSamples);
}

TEST_F(VideoRendererTest, ObserverHearsOfEachPictureOnceWithTheClockTime) {
    std::vector<std::pair<double, double>> seen; // (picture time, clock time)
    renderer_.setPresentationObserver([&seen](const VideoSample& sample, double clock) {
        seen.emplace_back(sample.presentationTime.seconds(), clock);
    });
    renderer_.enqueue(picture(0.0));
    renderer_.enqueue(picture(0.04));
    renderer_.pictureDue(0.01);
    renderer_.pictureDue(0.02);
    renderer_.pictureDue(0.05);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0].first, 0.0);
    EXPECT_DOUBLE_EQ(seen[0].second, 0.01);
    EXPECT_DOUBLE_EQ(seen[1].first, 0.04);
    renderer_.setPresentationObserver(nullptr);
    renderer_.enqueue(picture(0.08));
    renderer_.pictureDue(0.1);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(RenderTargets, MadeWithoutAudioDeviceAreWiredToOneStoppedClock) {
    auto now = std::make_shared<std::atomic<std::int64_t>>(0);
    RenderTargets targets = RenderTargets::makeWithoutAudioDevice([now] { return now->load(); });
    ASSERT_TRUE(targets.displayLayer && targets.videoRenderer && targets.audioRenderer &&
                targets.synchronizer);
    EXPECT_EQ(targets.videoRenderer, targets.displayLayer->sampleBufferRenderer());
    EXPECT_EQ(targets.displayLayer->synchronizer(), targets.synchronizer);
    EXPECT_FALSE(targets.audioRenderer->hasOutput());
    EXPECT_EQ(targets.audioRenderer->playingFramePosition(), -1.0);
    *now += 1'000'000'000;
    EXPECT_EQ(targets.synchronizer->currentTime(), 0.0);
    EXPECT_EQ(targets.synchronizer->rate(), 0.0);
    // Audio given to a renderer without output is dropped quietly.
    AudioSample sound;
    sound.samples.assign(960, 0.1f);
    sound.sampleRate = 48000;
    sound.presentationTime = MediaTime::zero();
    targets.audioRenderer->enqueue(sound);
    targets.audioRenderer->flush();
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
        NullDisplay display(targets.displayLayer, std::chrono::milliseconds(1));
        std::thread engine([&] {
            for (int i = 0; i < kPictures; ++i) {
                VideoSample sample;
                sample.pixelBuffer = pool->createPixelBuffer();
                sample.presentationTime = MediaTime{i * 1500, MediaTime::kVideoTimescale};
                sample.duration = MediaTime{1500, MediaTime::kVideoTimescale};
                targets.videoRenderer->enqueue(std::move(sample));
                *now += 20'000'000; // the clock moves 20 ms per picture of 16.7 ms
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        engine.join();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (targets.videoRenderer->queuedCount() > 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const VideoPerformanceMetrics metrics = targets.videoRenderer->performanceMetrics();
    EXPECT_EQ(metrics.totalNumberOfFrames, kPictures);
    EXPECT_EQ(targets.videoRenderer->framesDisplayed(), observed.load());
    auto current = targets.videoRenderer->currentPicture();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->presentationTime.value, (kPictures - 1) * 1500);
}

} // namespace
} // namespace orvanto
