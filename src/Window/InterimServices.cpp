/*
 * Implements small window helpers by forwarding to the formatting library, the player controller
 * and the desktop's file handler.
 */
#include "InterimServices.h"

#include "PlaybackCore/Media/MediaFormatting.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace orvanto::interim {

QString Formatter::timecode(double seconds, bool forceHours) const {
    return QString::fromStdString(MediaFormatting::timecode(seconds, forceHours));
}

QString Formatter::channelSummary(int channels) const {
    return QString::fromStdString(MediaFormatting::channelSummary(channels));
}

QString Formatter::relativeDate(const QDateTime& date) const {
    // Counts midnights crossed, not 24-hour spans: 23:50 seen at 00:10 the next day is
    // "yesterday". Future dates give a negative count and read "today".
    const qint64 days = date.daysTo(QDateTime::currentDateTime());
    if (days <= 0) {
        return QStringLiteral("today");
    }
    if (days == 1) {
        return QStringLiteral("yesterday");
    }
    return QStringLiteral("%1 days ago").arg(days);
}

void WindowPresenter::toggleFullScreen() {
    if (controller_) {
        controller_->toggleFullScreen();
    }
}

void FileManager::revealFile(const QString& path) {
    // Opens the containing folder: "/a/b/film.mkv" opens "/a/b".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace orvanto::interim
