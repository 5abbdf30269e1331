#pragma once
// Where the brand images come from, decided once: the logo ships as an SVG inside the
// binary, and is drawn only when an image reader for SVG is installed; otherwise views show
// the fallback symbol. Constant for the life of the process. Main thread.

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvanto {

class BrandAssets : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BrandAssets)
    QML_SINGLETON
    // Empty when the logo cannot be drawn here.
    Q_PROPERTY(QUrl logoSource READ logoSource CONSTANT)
public:
    explicit BrandAssets(QObject* parent = nullptr);
    QUrl logoSource() const { return logoSource_; }

private:
    QUrl logoSource_;
};

} // namespace orvanto
