#pragma once
// The input bit rate over the last minute as a line with a gradient fill under it, drawn with
// two scene-graph geometry nodes (no canvas: it redraws with every snapshot, ten times a
// second, and costs only a few dozen vertices each time), or painted into a small image under
// the software scene graph, which draws no geometry nodes. The peak sample reaches 90 % of
// the height. With fewer than two samples or a zero peak nothing is drawn and `measuring`
// is true; the view shows its own texts over it.
//
// Thread: properties on the main thread; updatePaintNode() on the render thread with the
// main thread blocked.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqml.h>

#include <cstdint>
#include <vector>

namespace orvanto::panels {

class BitrateSparkline : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Bits per second, oldest first.
    Q_PROPERTY(QList<qreal> samples READ samples WRITE setSamples NOTIFY samplesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool measuring READ measuring NOTIFY samplesChanged)
    // "peak 4.5 Mb/s"; empty while measuring.
    Q_PROPERTY(QString peakText READ peakText NOTIFY samplesChanged)

public:
    explicit BitrateSparkline(QQuickItem* parent = nullptr);

    QList<qreal> samples() const { return samples_; }
    void setSamples(const QList<qreal>& samples);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool measuring() const { return peakText_.isEmpty(); }
    QString peakText() const { return peakText_; }

    // The line's points in item coordinates, as drawn.
    Q_INVOKABLE QList<QPointF> points() const;

signals:
    void samplesChanged();
    void colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    std::vector<std::int64_t> values() const;
    QSGNode* updateImageNode(QSGNode* old);

    QList<qreal> samples_;
    QColor color_{255, 90, 0};
    QString peakText_;
};

} // namespace orvanto::panels
