/*
 * Chooses a Qt Quick scene graph at startup and later reports whether a window really renders on
 * hardware. selectSceneGraph() gathers environment and platform inputs, passes them to the pure
 * function chooseSceneGraph(), and applies a software choice. watch() works separately: it reads
 * the renderer string on the render thread once a window's scene graph is up, and posts the
 * verdict back to the window's thread.
 */
#include "RendererProbe.h"

#include <QDir>
#include <QGuiApplication>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace orvanto::RendererProbe {

// A null string, which a failed glGetString returns, counts as software. Matching is by
// case-sensitive substring, so extra text such as a version after the name does not matter.
bool isSoftwareRenderer(const char* renderer) {
    if (renderer == nullptr) {
        return true;
    }
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(renderer, name) != nullptr) {
            return true;
        }
    }
    return false;
}

void watch(QQuickWindow* window, std::function<void(bool hardware)> result) {
    // Shared ownership keeps the callback alive for both the connection and the queued call that
    // finally runs it.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(result));
    QPointer<QQuickWindow> guard(window);
    QObject::connect(
        window, &QQuickWindow::sceneGraphInitialized, window,
        [guard, shared] {
            // Render thread, with the scene graph's context current.
            bool hardware = false;
            if (guard &&
                guard->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
                // The context is current only on the render thread, which is why the connection is
                // direct. With no context, hardware stays false.
                if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
                    const auto* renderer = reinterpret_cast<const char*>(
                        context->functions()->glGetString(GL_RENDERER));
                    hardware = !isSoftwareRenderer(renderer);
                }
            }
            if (guard) {
                // Queued to the window's own thread; if the window is destroyed first, the call is
                // dropped with it.
                QMetaObject::invokeMethod(
                    guard.data(), [shared, hardware] { (*shared)(hardware); },
                    Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
}

SceneGraph chooseSceneGraph(const SceneGraphInputs& inputs) {
    // An explicit override wins over everything below, including a back end chosen through Qt's
    // own variables.
    if (inputs.override == QLatin1String("software")) {
        return SceneGraph::software;
    }
    if (inputs.override == QLatin1String("opengl") || inputs.qtBackendChosen) {
        return SceneGraph::qtDefault;
    }
    // Platforms without a GPU path pick Qt's software renderer themselves.
    if (inputs.platform != QLatin1String("xcb") &&
        !inputs.platform.startsWith(QLatin1String("wayland"))) {
        return SceneGraph::qtDefault;
    }
    // Reached only on X11 and Wayland with no override: either forced software GL or missing
    // direct rendering is enough to pick software.
    return inputs.softwareGlForced || !inputs.directRendering ? SceneGraph::software
                                                              : SceneGraph::qtDefault;
}

namespace {

bool hasExtension(xcb_connection_t* connection, const char* name) {
    const xcb_query_extension_cookie_t cookie =
        xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
    const bool present = reply != nullptr && reply->present != 0;
    // The reply is allocated by xcb and belongs to the caller; it is null when the query failed,
    // which free() accepts.
    std::free(reply);
    return present;
}

// Whether OpenGL on this display can reach a GPU: an X server without DRI3 and DRI2 (a
// virtual framebuffer, a remote display) leaves Mesa only its software rasteriser, and a
// machine without a render node has no GPU at all.
bool directRendering(const QString& platform) {
    // Render nodes are device files, which QDir lists only with the System filter.
    const bool renderNode = !QDir(QStringLiteral("/dev/dri"))
                                 .entryList({QStringLiteral("renderD*")}, QDir::System)
                                 .isEmpty();
    if (!renderNode) {
        return false;
    }
    if (platform == QLatin1String("xcb")) {
        // Null when the application does not run on X11, so the connection is checked before use.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        return connection != nullptr &&
               (hasExtension(connection, "DRI3") || hasExtension(connection, "DRI2"));
    }
    return true;
}

// Unset, empty, "0" and any casing of "false" are false; everything else, such as "1" or "yes", is
// true.
bool isTrue(const char* variable) {
    const QByteArray value = qgetenv(variable);
    return !value.isEmpty() && value != "0" && value.toLower() != "false";
}

} // namespace

SceneGraph selectSceneGraph() {
    SceneGraphInputs inputs;
    inputs.override = qEnvironmentVariable("ORVANTO_SCENE_GRAPH").toLower();
    inputs.qtBackendChosen = !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
                             !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
    inputs.softwareGlForced = isTrue("LIBGL_ALWAYS_SOFTWARE");
    inputs.platform = QGuiApplication::platformName();
    // The display is asked only when its answer decides: the query is a round trip to the
    // server.
    SceneGraphInputs withoutGpu = inputs;
    // Compares the choice with and without a GPU. On X11 with no variables set the two differ, so
    // the display is queried; with the override "software" both agree and the query is skipped.
    withoutGpu.directRendering = false;
    if (chooseSceneGraph(inputs) != chooseSceneGraph(withoutGpu)) {
        inputs.directRendering = directRendering(inputs.platform);
    }
    const SceneGraph chosen = chooseSceneGraph(inputs);
    if (chosen == SceneGraph::software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    return chosen;
}

} // namespace orvanto::RendererProbe
