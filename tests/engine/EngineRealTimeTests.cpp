// The engine on its own pump task with a real (disk) audio device: playing to the end,
// requests from several threads at once, and teardown while playing.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>

namespace orvanto {
namespace {

using namespace orvanto::test;
using Kind = PlaybackPhase::Kind;

TEST(EngineRealTime, PlaysToTheEndOnItsOwn) {
    EngineHarness h(EngineHarness::Mode::realTime);
    h.startDisplay();
    h.open("h264-aac.mp4", 0, true);
    ASSERT_TRUE(h.waitForSnapshot([](const PlaybackSnapshot& s) { return s.phase.is(Kind::ended); },
                                  std::chrono::seconds(30)));
    const auto last = h.lastSnapshot();
    ASSERT_TRUE(last.duration);
    EXPECT_NEAR(last.time, *last.duration, 0.1);
    EXPECT_TRUE(last.stats.demuxFinished);
    EXPECT_GT(h.targets().videoRenderer->framesDisplayed(), 0);
    // Ended: the pump idles and nothing more is published.
    const std::size_t count = h.snapshotCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(h.snapshotCount(), count + 1); // at most a closing statistics window
    await(h.engine().close());
    EXPECT_TRUE(h.streamFinished());
}

// Paused with nothing left to decode, the pump stops waking (it reads the time source on
// every step); a request wakes it, so a seek while paused still decodes its picture.
TEST(EngineRealTime, PausedPumpSleepsUntilARequestWakesIt) {
    auto steps = std::make_shared<std::atomic<std::uint64_t>>(0);
    EngineEnvironment environment;
    environment.monotonicNanos = [steps] {
        steps->fetch_add(1);
        return static_cast<std::uint64_t>(RenderSynchronizer::steadyNanoseconds());
    };
    auto targets = RenderTargets::makeWithoutAudioDevice(RenderSynchronizer::steadyNanoseconds);
    PlaybackEngine engine(targets, EngineConfiguration{}, environment);
    await(engine.open(MediaUrl::fromPath(fixture("gop2s-10s.mp4")), 0, true));
    const auto waitFor = [&](const std::function<bool(const EngineDiagnostics&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(await(engine.diagnostics()))) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    // Quiet: no pump step for a while (an idle pump used to step every 16 ms).
    const auto settles = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::uint64_t before = steps->load();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (steps->load() == before) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitFor([](const EngineDiagnostics& d) { return !d.prerolling; }));
    await(engine.pause());
    EXPECT_TRUE(settles());

    await(engine.seek(6.0, true));
    EXPECT_TRUE(waitFor([](const EngineDiagnostics& d) {
        return !d.prerolling && std::abs(d.clock - 6.0) < 0.05;
    }));
    EXPECT_TRUE(settles());
    await(engine.play());
    EXPECT_TRUE(waitFor([](const EngineDiagnostics& d) { return d.clock > 6.2; }));
    await(engine.close());
}

TEST(EngineRealTime, RequestsFromManyThreadsWhilePlaying) {
    EngineHarness h(EngineHarness::Mode::realTime);
    h.startDisplay();
    h.open("subs-srt-ass-vtt.mkv", 0, true);
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&h, t] {
            for (int i = 0; i < 40; ++i) {
                PlaybackEngine& e = h.engine();
                switch ((i + t) % 8) {
                case 0:
                    e.seek((i % 5) * 0.9, i % 2 == 0);
                    break;
                case 1:
                    e.setRate(0.5f + (i % 4) * 0.5f);
                    break;
                case 2:
                    e.togglePlayPause();
                    break;
                case 3:
                    e.stepFrame(i % 2 == 0);
                    break;
                case 4:
                    e.selectSubtitles(SubtitleSelection::embedded(2 + i % 3));
                    break;
                case 5:
                    e.currentFramePNG();
                    break;
                case 6:
                    e.setVolume(0.5f, i % 3 == 0);
                    break;
                case 7:
                    e.selectAudioStream(1);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    for (auto& c : clients) {
        c.join();
    }
    // Everything queued has run; the engine still answers and plays.
    await(h.engine().play());
    auto d = await(h.engine().diagnostics());
    EXPECT_TRUE(d.phase.is(Kind::playing) || d.phase.is(Kind::ended));
    await(h.engine().close());
    EXPECT_TRUE(h.streamFinished());
    EXPECT_TRUE(isPhase(h.lastSnapshot(), Kind::idle));
}

// The statistics' decode time counts the decoder's work wherever it is done: a one-thread
// decoder decodes a picture while it is sent, not while it is received. Started at 1.5 s, the
// small clip's decoder hands over to the one-thread steady decoder at the key frame at 2 s; a
// whole statistics window later the decoder line says so and the decode time is not zero.
TEST(EngineRealTime, DecodeTimeCountsAOneThreadDecoder) {
    EngineHarness h(EngineHarness::Mode::realTimePaced);
    h.startDisplay();
    h.open("gop2s-10s.mp4", 1.5, true);
    ASSERT_TRUE(h.waitForSnapshot(
        [](const PlaybackSnapshot& s) {
            return s.time > 3.8 && s.stats.videoDecoder &&
                   s.stats.videoDecoder->ends_with("software, 1 thread");
        },
        std::chrono::seconds(20)))
        << h.lastSnapshot().stats.videoDecoder.value_or("no decoder line");
    EXPECT_GT(h.lastSnapshot().stats.averageDecodeMilliseconds, 0.01);
    await(h.engine().close());
}

TEST(EngineRealTime, DestroyingAPlayingEngineWithoutClosing) {
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<SnapshotStream> stream;
        {
            EngineHarness h(EngineHarness::Mode::realTimePaced);
            h.startDisplay();
            h.open("gop2s-10s.mp4", 2.0 * i, true);
            stream = h.engine().snapshots();
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * i));
            EXPECT_TRUE(h.diagnostics().phase.is(PlaybackPhase::Kind::playing));
            // The harness destroys the engine while its pump runs.
        }
        // Destruction finished the stream: whoever still watches it learns the engine is gone.
        EXPECT_TRUE(stream->latest().finished);
    }
}

TEST(EngineRealTime, DestroyedByAJobOnItsOwnQueue) {
    auto targets = RenderTargets::makeWithoutAudioDevice(RenderSynchronizer::steadyNanoseconds);
    auto engine = std::make_shared<PlaybackEngine>(targets, EngineConfiguration{});
    auto opening = engine->open(MediaUrl::fromPath(fixture("gop2s-10s.mp4")), 0, true);
    std::promise<std::pair<Completion<void>, Completion<void>>> destroyed;
    // Runs on the engine's queue once the request after the open completes: queues two more
    // requests and drops the last reference there. The requests behind it find a spent
    // engine but still complete.
    engine->diagnostics().then([&](Result<EngineDiagnostics>) {
        auto seeking = engine->seek(3, true);
        auto playing = engine->play();
        engine.reset();
        destroyed.set_value({seeking, playing});
    });
    auto future = destroyed.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto [seeking, playing] = future.get();
    EXPECT_TRUE(opening.waitFor(std::chrono::seconds(5)));
    EXPECT_TRUE(seeking.waitFor(std::chrono::seconds(5)));
    EXPECT_TRUE(playing.waitFor(std::chrono::seconds(5)));
}

TEST(EngineRealTime, InterruptAndCloseDuringPlayback) {
    EngineHarness h(EngineHarness::Mode::realTime);
    h.open("gop2s-10s.mp4", 0, true);
    h.engine().interruptIO();
    auto closing = h.engine().close();
    EXPECT_TRUE(closing.waitFor(std::chrono::seconds(10)));
    EXPECT_TRUE(h.streamFinished());
}

} // namespace
} // namespace orvanto
