// The engine's public face: queues every request onto the core's serial queue and hands
// back a Completion fulfilled there.

#include "PlaybackCore/Engine/PlaybackEngine.h"

#include "PlaybackCore/Engine/EngineCore.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/SerialQueue.h"

#include <thread>

namespace orvanto {

namespace {
// Reverse-DNS label of every engine queue (thread names keep the first 15 characters).
constexpr const char* queueLabel = "app.orvanto.engine";
} // namespace

PlaybackEngine::PlaybackEngine(RenderTargets targets, EngineConfiguration configuration,
                               EngineEnvironment environment)
    : targets_(targets), configuration_(configuration),
      snapshots_(std::make_shared<SnapshotStream>()), interrupt_(std::make_shared<InterruptFlag>()),
      queue_(std::make_unique<SerialQueue>(queueLabel)) {
    core_ = std::make_shared<EngineCore>(queue_.get(), std::move(targets), configuration,
                                         std::move(environment), snapshots_, interrupt_);
}

PlaybackEngine::~PlaybackEngine() {
    // Nothing may block on I/O any more: a request stuck in a slow read returns at once.
    interrupt_->set();
    cancelSubtitleLoads();
    auto teardown = [this] {
        core_->teardown();
        core_.reset(); // normally the last reference: freed on the queue
    };
    if (!queue_->isCurrent()) {
        queue_->sync(teardown);
        queue_.reset();
        return;
    }
    // Destroyed by a job on its own queue (say, a completion handler dropping the last
    // reference): tear down here, and let another thread wait until the requests already
    // queued have run (on the spent core, so every caller gets its answer) and then stop
    // the queue.
    teardown();
    std::thread([queue = std::move(queue_)]() mutable {
        queue->sync([] {});
        queue.reset();
    }).detach();
}

void PlaybackEngine::interruptIO() {
    interrupt_->set();
    cancelSubtitleLoads();
}

void PlaybackEngine::cancelSubtitleLoads() {
    std::lock_guard lock(loadsMutex_);
    for (const auto& weak : subtitleLoads_) {
        if (auto flag = weak.lock()) {
            flag->set();
        }
    }
    subtitleLoads_.clear();
}

template <class T, class Work>
Completion<T> PlaybackEngine::request(Work work) {
    Promise<T> promise;
    Completion<T> completion = promise.completion();
    // Each job holds the core: a job still queued when the engine is destroyed from its own
    // queue finds a spent core, never a freed one.
    queue_->async([core = core_, promise, work = std::move(work)]() mutable {
        promise.fulfil([&] { return work(*core); });
        core->wakePump();
    });
    return completion;
}

Completion<OpenedMedia> PlaybackEngine::open(MediaUrl url, double startAt, bool autoplay) {
    return request<OpenedMedia>([url = std::move(url), startAt, autoplay](EngineCore& core) {
        return core.open(url, startAt, autoplay);
    });
}

Completion<void> PlaybackEngine::close() {
    cancelSubtitleLoads(); // a load ahead of the close on the queue gives up at once
    return request<void>([](EngineCore& core) { core.close(); });
}

Completion<void> PlaybackEngine::play() {
    return request<void>([](EngineCore& core) { core.play(); });
}

Completion<void> PlaybackEngine::pause() {
    return request<void>([](EngineCore& core) { core.pause(); });
}

Completion<void> PlaybackEngine::togglePlayPause() {
    return request<void>([](EngineCore& core) { core.togglePlayPause(); });
}

Completion<void> PlaybackEngine::seek(double to, bool precise) {
    return request<void>([to, precise](EngineCore& core) { core.seek(to, precise); });
}

Completion<void> PlaybackEngine::setRate(float rate) {
    return request<void>([rate](EngineCore& core) { core.setRate(rate); });
}

Completion<void> PlaybackEngine::setVolume(float volume, bool muted) {
    return request<void>([volume, muted](EngineCore& core) { core.setVolume(volume, muted); });
}

Completion<void> PlaybackEngine::stepFrame(bool forward) {
    return request<void>([forward](EngineCore& core) { core.stepFrame(forward); });
}

Completion<void> PlaybackEngine::selectAudioStream(int streamIndex) {
    return request<void>([streamIndex](EngineCore& core) { core.selectAudioStream(streamIndex); });
}

Completion<void> PlaybackEngine::selectSubtitles(SubtitleSelection selection) {
    return request<void>(
        [selection = std::move(selection)](EngineCore& core) { core.selectSubtitles(selection); });
}

Completion<void> PlaybackEngine::loadExternalSubtitles(MediaUrl url) {
    auto flag = std::make_shared<InterruptFlag>();
    {
        std::lock_guard lock(loadsMutex_);
        std::erase_if(subtitleLoads_, [](const auto& weak) { return weak.expired(); });
        subtitleLoads_.push_back(flag);
    }
    return request<void>([url = std::move(url), flag = std::move(flag)](EngineCore& core) {
        core.loadExternalSubtitles(url, flag);
    });
}

Completion<std::optional<std::vector<std::uint8_t>>> PlaybackEngine::currentFramePNG() {
    return request<std::optional<std::vector<std::uint8_t>>>(
        [](EngineCore& core) { return core.currentFramePNG(); });
}

Completion<EngineDiagnostics> PlaybackEngine::diagnostics() {
    return request<EngineDiagnostics>([](EngineCore& core) { return core.diagnostics(); });
}

Completion<bool> PlaybackEngine::pumpOnce() {
    return request<bool>([](EngineCore& core) { return core.pump().didWork; });
}

} // namespace orvanto
