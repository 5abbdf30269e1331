#pragma once
// The engine's few operations on its render targets, in one place: every way the clock is
// set, feeding and flushing the renderers, volume and the renderer's frame counts.
// Called only on the engine's queue (the targets themselves are thread-safe).

#include "MediaPlatform/MediaSamples.h"
#include "MediaPlatform/RenderTargets.h"

#include <cstdint>
#include <optional>

namespace orvanto::EngineRender {

// The clock in seconds; negative or non-finite readings as 0.
double currentTime(const RenderTargets& targets);
// Rate and time together; the time at timescale 90000.
void setClock(const RenderTargets& targets, float rate, double seconds);
// Rate at the clock's own current time (0 stops it there).
void setRateAtCurrentTime(const RenderTargets& targets, float rate);
// Paused, ended or closed: rate 0 at the current time, and the audio device's callbacks
// stopped until a running rate is set again. (Preroll, rebuffering and seeks stop the clock
// with setClock, which keeps the device's callbacks going: they are short, and a device
// position that runs on through them is what the A/V measurements map sound by.)
void stopClock(const RenderTargets& targets);

// Drops everything queued: the video renderer first, then the audio renderer.
void flush(const RenderTargets& targets);
// Flushes a failed video renderer first, then enqueues.
void enqueueVideo(const RenderTargets& targets, VideoSample sample);
void enqueueAudio(const RenderTargets& targets, AudioSample sample);
void setVolume(const RenderTargets& targets, float volume, bool muted);

struct RendererFrameCounts {
    std::int64_t displayed = 0;
    std::int64_t dropped = 0;
};
// The video renderer's own counts, when it can report them.
std::optional<RendererFrameCounts> videoFrameCounts(const RenderTargets& targets);

} // namespace orvanto::EngineRender
