#pragma once
// The four objects that show pictures, play sound and keep them in step, made together for
// one opened file. The synchroniser is the playback clock both renderers follow.
//
// Made on the main thread, then driven from the engine's queue; the display layer is drawn
// from the drawing thread (see DisplayLayer, NullDisplay).

#include "MediaPlatform/AudioRenderer.h"
#include "MediaPlatform/DisplayLayer.h"
#include "MediaPlatform/RenderSynchronizer.h"
#include "MediaPlatform/VideoRenderer.h"

#include <memory>

namespace orvanto {

struct RenderTargetsOptions {
    // The time source the synchroniser runs on when no audio device drives it.
    RenderSynchronizer::TimeSource timeSource = RenderSynchronizer::steadyNanoseconds;
    AudioRendererOptions audio;
};

struct RenderTargets {
    std::shared_ptr<DisplayLayer> displayLayer;
    std::shared_ptr<VideoRenderer> videoRenderer; // displayLayer's renderer
    std::shared_ptr<AudioRenderer> audioRenderer;
    std::shared_ptr<RenderSynchronizer> synchronizer;

    // Clock first (both renderers follow it), then the display layer and its renderer, then
    // the audio renderer (which opens the device); the clock is left at rate 0, time zero.
    static RenderTargets make();
    static RenderTargets make(RenderTargetsOptions options);
    // For unit tests: no audio device, the clock driven by `timeSource` alone.
    static RenderTargets makeWithoutAudioDevice(RenderSynchronizer::TimeSource timeSource);
};

} // namespace orvanto
