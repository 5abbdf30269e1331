/*
 * Computes window frames that fit a video to the screen, and holds a window to an aspect ratio
 * through an event filter. The geometry functions keep no state. The keeper lets each resize
 * through, then queues a corrective one, using a flag and an expected size to recognise the events
 * its own resizes cause.
 */
#include "Orvanto/WindowSizing.h"

#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace orvanto::WindowSizing {

std::optional<QSizeF> displaySize(const StreamInfo& stream) {
    if (!stream.video) {
        return std::nullopt;
    }
    const DisplaySize size = stream.video->displaySize();
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
    if (!(size.width > 0) || !(size.height > 0)) {
        return std::nullopt;
    }
    return QSizeF(size.width, size.height);
}

double automaticFitScale(QSizeF video, QRectF visible) {
    // For a 1920 × 1080 video on a 1440 × 900 area the candidates are 1, 0.5625 and 0.625, giving
    // 0.5625. Both video dimensions must be positive.
    const double scale = std::min({1.0, automaticFitShare * visible.width() / video.width(),
                                   automaticFitShare * visible.height() / video.height()});
    return std::max(scale, automaticFitMinimumScale);
}

QRectF videoFrame(QSizeF video, std::optional<double> scale, QRectF visible, QRectF currentFrame,
                  QMarginsF margins) {
    const double w = video.width();
    const double h = video.height();
    // The content's share of the visible area: the window's decorations take the rest, so
    // that a filling frame stays on screen, title bar included.
    const QSizeF room = visible.marginsRemoved(margins).size();
    QSizeF content;
    if (!scale) {
        // The smaller ratio makes both dimensions fit; it may exceed 1, so small videos are
        // enlarged here.
        const double k = std::min(room.height() / h, room.width() / w);
        content = QSizeF(w * k, h * k);
    } else {
        const double s = *scale;
        // Only ever reduces the requested scale: 1920 × 1080 at scale 1 in a room of 1440 × 870
        // shrinks by 0.75 to 1440 × 810.
        const double shrink = std::min({1.0, room.width() / (w * s), room.height() / (h * s)});
        content = QSizeF(w * s * shrink, h * s * shrink);
    }
    // Each minimum applies separately, so the content can lose the video's ratio: 100 × 400
    // becomes 480 × 400.
    const QSizeF frameSize(
        std::max(content.width(), minimumContentWidth) + margins.left() + margins.right(),
        std::max(content.height(), minimumContentHeight) + margins.top() + margins.bottom());
    QRectF frame(QPointF(), frameSize);
    frame.moveCenter(currentFrame.center());
    // A frame wholly outside the visible area keeps its centre instead of being pulled in.
    if (frame.intersects(visible)) {
        const double x = std::min(std::max(frame.x(), visible.left()),
                                  visible.x() + visible.width() - frame.width());
        const double y = std::min(std::max(frame.y(), visible.top()),
                                  visible.y() + visible.height() - frame.height());
        frame.moveTopLeft(QPointF(x, y));
    }
    return frame;
}

} // namespace orvanto::WindowSizing

namespace orvanto {

void AspectRatioKeeper::setWindow(QWindow* window) {
    if (window_) {
        window_->removeEventFilter(this);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
    }
}

void AspectRatioKeeper::applyGeometry(const QRect& content) {
    if (!window_) {
        return;
    }
    // Set before the call, since the resize event may arrive inside setGeometry() or only after it
    // returns, when correcting_ is already false.
    expected_ = content.size();
    correcting_ = true;
    window_->setGeometry(content);
    correcting_ = false;
}

QSize AspectRatioKeeper::corrected(QSize size, QSize previous, QSizeF aspect) {
    const double ratio = aspect.width() / aspect.height();
    const int dw = std::abs(size.width() - previous.width());
    const int dh = std::abs(size.height() - previous.height());
    // A tie follows the width. At 16:9, going from 800 × 450 to 960 × 460 changes the width more
    // and gives 960 × 540.
    if (dw >= dh) {
        return QSize(size.width(), static_cast<int>(std::lround(size.width() / ratio)));
    }
    return QSize(static_cast<int>(std::lround(size.height() * ratio)), size.height());
}

bool AspectRatioKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Resize || watched != window_) {
        return false;
    }
    if (correcting_) {
        // Delivered inside our own resize.
        expected_.reset();
        return false;
    }
    if (!aspect_) {
        return false;
    }
    // In these states the size is not the user's dragging, so the ratio is not imposed.
    if (window_->windowStates() &
        (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) {
        return false;
    }
    auto* resize = static_cast<QResizeEvent*>(event);
    // Matches once; a later resize to the same size is treated as the user's.
    if (expected_ && resize->size() == *expected_) {
        expected_.reset();
        return false;
    }
    const QSize target = corrected(resize->size(), resize->oldSize(), *aspect_);
    if (target == resize->size() || target.isEmpty()) {
        return false;
    }
    // Correct after the window system's resize has been delivered, not inside it.
    QTimer::singleShot(0, this, [this, target] {
        // The window may be gone or the constraint lifted by the time the event loop runs this.
        if (!window_ || !aspect_) {
            return;
        }
        expected_ = target;
        correcting_ = true;
        window_->resize(target);
        correcting_ = false;
    });
    return false;
}

} // namespace orvanto
