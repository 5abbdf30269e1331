/*
 * Sets the logo's URL at construction if both the embedded file and an SVG reader exist, and
 * otherwise leaves it empty.
 */
#include "BrandAssets.h"

#include <QFile>
#include <QImageReader>

namespace orvanto {

BrandAssets::BrandAssets(QObject* parent) : QObject(parent) {
    static const QString logo = QStringLiteral(":/qt/qml/Orvanto/Window/qml/images/logo.svg");
    if (QFile::exists(logo) && QImageReader::supportedImageFormats().contains("svg")) {
        logoSource_ = QUrl(QStringLiteral("qrc") + logo);
    }
}

} // namespace orvanto
