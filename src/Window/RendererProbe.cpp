#include "RendererProbe.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstring>
#include <memory>

namespace orvanto::RendererProbe {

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
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(result));
    QPointer<QQuickWindow> guard(window);
    QObject::connect(
        window, &QQuickWindow::sceneGraphInitialized, window,
        [guard, shared] {
            // Render thread, with the scene graph's context current.
            bool hardware = false;
            if (guard &&
                guard->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
                if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
                    const auto* renderer = reinterpret_cast<const char*>(
                        context->functions()->glGetString(GL_RENDERER));
                    hardware = !isSoftwareRenderer(renderer);
                }
            }
            if (guard) {
                QMetaObject::invokeMethod(
                    guard.data(), [shared, hardware] { (*shared)(hardware); },
                    Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
}

} // namespace orvanto::RendererProbe
