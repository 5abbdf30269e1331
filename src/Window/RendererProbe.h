#pragma once
// Whether a window's scene is drawn by a hardware GPU: the OpenGL renderer string is read
// once, on the render thread, when the scene graph starts. Software rasterisers (llvmpipe,
// softpipe, swrast) and non-OpenGL back ends count as software. Costly effects such as a
// live backdrop blur are enabled only on hardware.

#include <functional>

class QQuickWindow;

namespace orvanto::RendererProbe {

// True when `renderer` (GL_RENDERER) names a software rasteriser.
bool isSoftwareRenderer(const char* renderer);

// Calls `result` once on the main thread with true when `window` renders on hardware.
void watch(QQuickWindow* window, std::function<void(bool hardware)> result);

} // namespace orvanto::RendererProbe
