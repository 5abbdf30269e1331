/*
 * Turns a list of bit-rate samples into a filled line inside a Qt Quick item. A new sample list, a
 * new colour or a new size asks for a repaint through update(), and the scene graph then calls
 * updatePaintNode(). That method recomputes the points from the samples and the current size with
 * sparklinePoints(), then refreshes either two triangle nodes or, on the software backend, one
 * image node. The peak text also serves as the state flag, since measuring() only tests whether it
 * is empty.
 */
#include "BitrateSparkline.h"

#include "StatsContent.h"

#include "Orvanto/MediaValues.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace orvanto::panels {

namespace {

// In item coordinates, shared by the pen and the quads, which put half of it on each side of the
// line.
constexpr float lineWidth = 1.5f;
// Opacity of the fill's gradient at the top edge; it fades to nothing at the bottom edge.
constexpr float fillTopOpacity = 0.45f;

// The two ownership flags tie geometry and material to the node, so deleting the node frees both.
// The geometry starts with no vertices because updatePaintNode() sizes it on each call.
// DrawTriangles shares no vertices between triangles, hence the six per quad there.
QSGGeometryNode* makeNode(const QSGGeometry::AttributeSet& attributes, QSGMaterial* material) {
    auto* node = new QSGGeometryNode;
    auto* geometry = new QSGGeometry(attributes, 0);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(material);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

} // namespace

BitrateSparkline::BitrateSparkline(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick never calls updatePaintNode() for the item.
    setFlag(ItemHasContents);
}

void BitrateSparkline::setSamples(const QList<qreal>& samples) {
    if (samples == samples_) {
        return;
    }
    samples_ = samples;
    const std::vector<std::int64_t> v = values();
    // The size test comes first so that max_element() is never dereferenced on an empty list. The
    // values are already cut to whole bits, so samples of 0.4 and 0.9 both count as 0 and give no
    // peak.
    const bool drawn = v.size() >= 2 && *std::max_element(v.begin(), v.end()) > 0;
    if (drawn) {
        const std::string peak = MediaFormatting::bitRate(*std::max_element(v.begin(), v.end()));
        peakText_ = QStringLiteral("peak ") + toQString(peak);
    } else {
        peakText_.clear();
    }
    // This one signal notifies `samples`, `measuring` and `peakText`, so it must come after the
    // peak text is settled.
    emit samplesChanged();
    update();
}

void BitrateSparkline::setColor(const QColor& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    emit colorChanged();
    update();
}

// A NaN or infinite sample becomes 0 rather than being dropped, so the list keeps its length and
// the other samples their positions. Converting such a value to an integer would be undefined.
std::vector<std::int64_t> BitrateSparkline::values() const {
    std::vector<std::int64_t> v;
    v.reserve(static_cast<std::size_t>(samples_.size()));
    for (qreal sample : samples_) {
        v.push_back(std::isfinite(sample) ? static_cast<std::int64_t>(sample) : 0);
    }
    return v;
}

QList<QPointF> BitrateSparkline::points() const {
    const std::vector<QPointF> p = sparklinePoints(values(), size());
    return QList<QPointF>(p.begin(), p.end());
}

void BitrateSparkline::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The points are in item coordinates, so a mere move changes nothing that is drawn here.
    if (newGeometry.size() != oldGeometry.size()) {
        update();
    }
}

// The software scene graph draws no geometry nodes: the same line and fill painted into an
// image, which costs little at this size.
QSGNode* BitrateSparkline::updateImageNode(QSGNode* old) {
    // Null on the first call, afterwards the node returned last time.
    auto* node = static_cast<QSGImageNode*>(old);
    if (node == nullptr) {
        node = window()->createImageNode();
        // The node deletes its texture when it gets a new one or is destroyed; otherwise the
        // texture made on each update would leak.
        node->setOwnsTexture(true);
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Sized in device pixels and rounded up: a width of 100.5 at a ratio of 1.5 gives 151. The
    // minimum of 1 keeps the image valid for an item without size.
    QImage image(QSize(qMax(1, qCeil(width() * ratio)), qMax(1, qCeil(height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // Lets the painter work in item coordinates, so the points need no scaling.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels. With fewer than two points this transparent image
    // is also the final result, which wipes an earlier line.
    image.fill(Qt::transparent);
    const std::vector<QPointF> p = sparklinePoints(values(), size());
    if (p.size() >= 2) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath line(p.front());
        for (std::size_t i = 1; i < p.size(); ++i) {
            line.lineTo(p[i]);
        }
        // Only the copy is led down to the bottom edge and closed. The open path is kept for the
        // stroke, which would otherwise also run along the sides and the bottom.
        QPainterPath fill = line;
        fill.lineTo(p.back().x(), height());
        fill.lineTo(p.front().x(), height());
        fill.closeSubpath();
        QColor top = color_;
        top.setAlphaF(fillTopOpacity);
        QColor bottom = color_;
        bottom.setAlphaF(0);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillPath(fill, gradient);
        painter.strokePath(line, QPen(color_, lineWidth));
    }
    node->setTexture(window()->createTextureFromImage(image));
    node->setRect(boundingRect());
    return node;
}

QSGNode* BitrateSparkline::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (window() != nullptr &&
        window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        return updateImageNode(old);
    }
    QSGNode* root = old;
    // The tree is built once: a plain root with the fill as first child and the line as last. The
    // casts below depend on that order, and it also puts the line on top of the fill.
    if (root == nullptr) {
        root = new QSGNode;
        root->appendChildNode(
            makeNode(QSGGeometry::defaultAttributes_ColoredPoint2D(), new QSGVertexColorMaterial));
        root->appendChildNode(
            makeNode(QSGGeometry::defaultAttributes_Point2D(), new QSGFlatColorMaterial));
    }
    auto* fill = static_cast<QSGGeometryNode*>(root->firstChild());
    auto* line = static_cast<QSGGeometryNode*>(root->lastChild());

    const std::vector<QPointF> p = sparklinePoints(values(), size());
    // The empty case is tested because 0 - 1 would wrap around in an unsigned type. With no
    // segments both geometries shrink to zero vertices, which removes the previous drawing.
    const std::size_t segments = p.empty() ? 0 : p.size() - 1;
    const float h = static_cast<float>(height());

    // Under each segment a quad down to the bottom edge, its colours premultiplied; the
    // colour varies with y alone, so the interpolation between vertices is the gradient.
    QSGGeometry* fillGeometry = fill->geometry();
    // Two triangles per segment, so 61 points make 60 segments and 360 vertices. allocate() does
    // not keep the old vertices, so the loop writes every one.
    fillGeometry->allocate(static_cast<int>(segments * 6));
    auto* fv = fillGeometry->vertexDataAsColoredPoint2D();
    const auto colored = [this, h](float x, float y) {
        // Halfway down the item the alpha is 0.45 * 0.5 = 0.225, so a red of 255 is stored as 57,
        // as is the alpha byte. The test on `h` avoids a division by zero.
        const float alpha = h > 0 ? fillTopOpacity * std::clamp(1.0f - y / h, 0.0f, 1.0f) : 0;
        QSGGeometry::ColoredPoint2D v;
        v.set(x, y, static_cast<uchar>(std::lround(color_.red() * alpha)),
              static_cast<uchar>(std::lround(color_.green() * alpha)),
              static_cast<uchar>(std::lround(color_.blue() * alpha)),
              static_cast<uchar>(std::lround(255 * alpha)));
        return v;
    };
    for (std::size_t i = 0; i < segments; ++i) {
        const float x0 = static_cast<float>(p[i].x());
        const float y0 = static_cast<float>(p[i].y());
        const float x1 = static_cast<float>(p[i + 1].x());
        const float y1 = static_cast<float>(p[i + 1].y());
        // The two triangles share the diagonal from the segment's right end to the bottom left
        // corner.
        fv[i * 6 + 0] = colored(x0, y0);
        fv[i * 6 + 1] = colored(x1, y1);
        fv[i * 6 + 2] = colored(x0, h);
        fv[i * 6 + 3] = colored(x1, y1);
        fv[i * 6 + 4] = colored(x1, h);
        fv[i * 6 + 5] = colored(x0, h);
    }
    fill->markDirty(QSGNode::DirtyGeometry);

    // The line: one quad per segment, as wide as the stroke across the segment's direction.
    QSGGeometry* lineGeometry = line->geometry();
    lineGeometry->allocate(static_cast<int>(segments * 6));
    auto* lv = lineGeometry->vertexDataAsPoint2D();
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF a = p[i];
        const QPointF b = p[i + 1];
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        // The segment's unit normal, scaled to half the stroke. For d = (3, 4) the length is 5 and
        // n = (-0.8, 0.6) * 0.75 = (-0.6, 0.45). Two equal points have no direction, so a fixed
        // vertical offset avoids dividing by zero.
        const QPointF n = length > 0 ? QPointF(-d.y() / length, d.x() / length) * (lineWidth / 2)
                                     : QPointF(0, lineWidth / 2);
        const QPointF corners[6] = {a + n, b + n, a - n, b + n, b - n, a - n};
        for (int k = 0; k < 6; ++k) {
            lv[i * 6 + static_cast<std::size_t>(k)].set(static_cast<float>(corners[k].x()),
                                                        static_cast<float>(corners[k].y()));
        }
    }
    // Set on every call, as a repaint may come from setColor(); the material's dirty flag below
    // tells the renderer about it.
    static_cast<QSGFlatColorMaterial*>(line->material())->setColor(color_);
    line->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return root;
}

} // namespace orvanto::panels
