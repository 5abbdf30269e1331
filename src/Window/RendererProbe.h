#pragma once
// Whether a window's scene is drawn by a hardware GPU: the OpenGL renderer string is read
// once, on the render thread, when the scene graph starts. Software rasterisers (llvmpipe,
// softpipe, swrast) and non-OpenGL back ends count as software. Costly effects such as a
// live backdrop blur are enabled only on hardware.

#include <QString>

#include <functional>

class QQuickWindow;

namespace orvanto::RendererProbe {

// Which scene graph draws the windows. Where the only OpenGL is a software rasteriser,
// Qt Quick's own software renderer costs about half as much: it repaints only what changed
// (the picture, not the controls over it) and blits the picture, scaled once on the CPU,
// where a rasteriser would sample it per pixel and redraw every overlay with it.
enum class SceneGraph { qtDefault, software };

// What the choice is made from, read once at start.
struct SceneGraphInputs {
    QString override;              // ORVANTO_SCENE_GRAPH: "software", "opengl" or empty
    bool qtBackendChosen = false;  // QT_QUICK_BACKEND or QSG_RHI_BACKEND set by the user
    bool softwareGlForced = false; // LIBGL_ALWAYS_SOFTWARE set to a true value
    QString platform;              // the Qt platform plugin's name
    bool directRendering = true;   // the display server offers a GPU to render with
};

SceneGraph chooseSceneGraph(const SceneGraphInputs& inputs);

// Reads the inputs of this process and display, and sets Qt Quick's graphics API when the
// choice is the software renderer. Call after the application object is made and before the
// first window.
SceneGraph selectSceneGraph();

// True when `renderer` (GL_RENDERER) names a software rasteriser.
bool isSoftwareRenderer(const char* renderer);

// Calls `result` once on the main thread with true when `window` renders on hardware.
void watch(QQuickWindow* window, std::function<void(bool hardware)> result);

} // namespace orvanto::RendererProbe
