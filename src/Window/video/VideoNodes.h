#pragma once
// The scene-graph nodes that draw one picture. Two kinds: the shader node (textures straight
// from the pixel buffer's planes, converted on the GPU; the only code that touches QRhi) and
// the software node (the picture converted on the CPU into an image node) for the software
// scene graph, where custom materials draw nothing.
//
// Thread: the scene graph's render thread (made, updated and destroyed there).

#include "MediaPlatform/PixelBuffer.h"

#include <QRectF>
#include <QSGNode>

class QQuickWindow;

namespace orvanto {

class VideoPictureNode : public QSGNode {
public:
    // Shows `picture` in `target` (item coordinates), turned `rotation` degrees clockwise;
    // the planes are read again only when `picture` is not the buffer already shown.
    virtual void setPicture(const PixelBufferRef& picture, const QRectF& target, int rotation) = 0;
};

// How SDR pictures reach a scene graph that draws on a software rasteriser: scaled and
// converted on the CPU to their on-screen size (the default), or as plane textures converted
// by the shader, as on a hardware GPU. Any thread; read at each upload. Tests draw both ways.
enum class SoftwareRasterUpload { scaledOnCpu, planes };
void setSoftwareRasterUpload(SoftwareRasterUpload upload);

// The shader node; nullptr when the window's scene graph has no QRhi.
VideoPictureNode* makeShaderPictureNode(QQuickWindow* window);
VideoPictureNode* makeSoftwarePictureNode(QQuickWindow* window);

} // namespace orvanto
