#pragma once
// Where a picture goes inside the video item: its display shape (pixel aspect ratio applied,
// sides swapped for a quarter turn), fitted in the item with the aspect kept and centred
// (the rest is letterbox), and which corner of the picture lands on which corner of the
// screen for a clockwise turn.

#include "MediaPlatform/PixelBuffer.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

namespace orvanto {

// 0, 90, 180 or 270 for any whole number of degrees (clockwise); other angles count as 0.
inline int quarterTurn(int degrees) {
    const int normalised = ((degrees % 360) + 360) % 360;
    return normalised % 90 == 0 ? normalised : 0;
}

// The shape the picture is shown in, in square pixels.
inline QSizeF displaySize(int width, int height, PixelAspectRatio aspect, int rotation) {
    double shownWidth = width;
    if (aspect.num > 0 && aspect.den > 0) {
        shownWidth = width * static_cast<double>(aspect.num) / aspect.den;
    }
    const int turn = quarterTurn(rotation);
    return turn == 90 || turn == 270 ? QSizeF(height, shownWidth) : QSizeF(shownWidth, height);
}

// `content` scaled to fit `bounds` with its aspect kept, centred.
inline QRectF fittedRect(QSizeF content, const QRectF& bounds) {
    if (content.isEmpty() || bounds.isEmpty()) {
        return {};
    }
    const QSizeF size = content.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Texture coordinates for the screen rectangle's top-left, top-right, bottom-right and
// bottom-left corners when the picture is turned `rotation` degrees clockwise.
inline std::array<QPointF, 4> turnedTextureCorners(int rotation) {
    const std::array<QPointF, 4> upright = {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1),
                                            QPointF(0, 1)};
    // A clockwise quarter turn brings the picture's bottom-left corner to the top-left.
    const int steps = quarterTurn(rotation) / 90;
    std::array<QPointF, 4> corners;
    for (int i = 0; i < 4; ++i) {
        corners[i] = upright[(i + 4 - steps) % 4];
    }
    return corners;
}

} // namespace orvanto
