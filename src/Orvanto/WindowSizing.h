#pragma once
// Sizing the player window to its video: the pure geometry (in the window system's logical
// pixels, y downwards) and the object that keeps the content's aspect ratio while the user
// resizes, which Qt windows do not do by themselves. Main thread only.

#include "PlaybackCore/Media/MediaInfo.h"

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWindow>

#include <optional>

namespace orvanto::WindowSizing {

// Share of the visible screen area an automatic fit may take, and its scale limits.
inline constexpr double automaticFitShare = 0.75;
inline constexpr double automaticFitMinimumScale = 0.1;
// The smallest content area a resize produces.
inline constexpr double minimumContentWidth = 480;
inline constexpr double minimumContentHeight = 270;

// W × H of a video stream as displayed (pixel aspect and rotation applied); absent without
// video details or with a size that is not positive.
std::optional<QSizeF> displaySize(const StreamInfo& stream);

// The scale of an automatic fit: the smallest of 1, 0.75 × visible width ÷ W and
// 0.75 × visible height ÷ H, at least 0.1.
double automaticFitScale(QSizeF video, QRectF visible);

// The window frame (content plus `margins`) for showing `video` at `scale`, or filling the
// visible area when the scale is absent; the frame, decorations included, never larger
// than the visible area (unless the minimum content size makes it so), never below
// the minimum content size, centred on `currentFrame` and shifted inside `visible` when it
// overlaps it.
QRectF videoFrame(QSizeF video, std::optional<double> scale, QRectF visible, QRectF currentFrame,
                  QMarginsF margins);

} // namespace orvanto::WindowSizing

namespace orvanto {

// Holds a window's content to an aspect ratio: after the user resizes it, the size is
// corrected to the ratio, following the dimension that changed more.
class AspectRatioKeeper : public QObject {
    Q_OBJECT
public:
    explicit AspectRatioKeeper(QObject* parent = nullptr) : QObject(parent) {}

    void setWindow(QWindow* window);
    // Absent: no constraint.
    void setAspect(std::optional<QSizeF> aspect) { aspect_ = aspect; }
    std::optional<QSizeF> aspect() const { return aspect_; }
    // Sets the window's content geometry without correcting it to the aspect ratio.
    void applyGeometry(const QRect& content);
    // The size a content area of `size` is corrected to, given the size before the resize.
    static QSize corrected(QSize size, QSize previous, QSizeF aspect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> window_;
    std::optional<QSizeF> aspect_;
    bool correcting_ = false;
    // The size of our own last resize; its resize event is not corrected.
    std::optional<QSize> expected_;
};

} // namespace orvanto
