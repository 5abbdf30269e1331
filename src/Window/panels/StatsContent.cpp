/*
 * Formats one playback snapshot into ordered label/value rows and scales bit-rate samples into
 * line points. statsLines appends rows top to bottom and skips those whose data is absent, while
 * statsLabels holds the complete order that StatsModel uses to place a row among those already
 * shown. The two lists are separate, so a row added or renamed in one must be changed in the
 * other, with the same spelling and position. Nothing is kept between calls apart from the
 * constant label list.
 */
#include "StatsContent.h"

#include "Orvanto/MediaValues.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include <algorithm>
#include <cstdio>

namespace orvanto::panels {

namespace {

// Formats into a fixed buffer: snprintf cuts the text at 159 bytes plus the terminator, so
// patterns must stay short. The arguments pass through C varargs, so each must match its
// conversion in the pattern. The result is read as UTF-8 because patterns may hold characters such
// as "·".
template <typename... Args>
QString format(const char* pattern, Args... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return QString::fromUtf8(buffer);
}

} // namespace

const std::vector<QString>& statsLabels() {
    // Built on the first call and shared afterwards, so callers may keep the reference.
    static const std::vector<QString> labels{
        QStringLiteral("Video"),  QStringLiteral("Resolution"), QStringLiteral("Frame rate"),
        QStringLiteral("Frames"), QStringLiteral("Renderer"),   QStringLiteral("Decode time"),
        QStringLiteral("Audio"),  QStringLiteral("Output"),     QStringLiteral("Position"),
        QStringLiteral("Buffer"), QStringLiteral("Queue"),      QStringLiteral("Errors"),
        QStringLiteral("Input")};
    return labels;
}

std::vector<StatsLine> statsLines(const PlaybackSnapshot& snapshot,
                                  const std::optional<VideoDetails>& video) {
    const PlaybackStats& s = snapshot.stats;
    std::vector<StatsLine> lines;
    const auto add = [&lines](const char* label, QString value) {
        lines.push_back({QString::fromUtf8(label), std::move(value)});
    };
    if (s.videoDecoder) {
        add("Video", toQString(*s.videoDecoder));
    }
    // Without video details these rows are all left out, even if a video decoder is named above.
    if (video) {
        add("Resolution", QString::number(video->width) + QStringLiteral("×") +
                              QString::number(video->height) + QLatin1Char(' ') +
                              (video->pixelFormat ? toQString(*video->pixelFormat) : QString()));
        // Measured against nominal rate, for example "23.9 shown / 23.976 source"; a stream that
        // states no rate gives "? source".
        add("Frame rate",
            format("%.1f", s.renderedFPS) + QStringLiteral(" shown / ") +
                (video->frameRate ? format("%.3f", *video->frameRate) : QStringLiteral("?")) +
                QStringLiteral(" source"));
        add("Frames", QString::number(s.framesDecoded) + QStringLiteral(" decoded · ") +
                          QString::number(s.framesDroppedLate) + QStringLiteral(" late-dropped"));
        // Both counters must be present, since the row shows them as a pair.
        if (s.rendererFramesDisplayed && s.rendererFramesDropped) {
            add("Renderer",
                QString::number(*s.rendererFramesDisplayed) + QStringLiteral(" displayed · ") +
                    QString::number(*s.rendererFramesDropped) + QStringLiteral(" dropped"));
        }
        add("Decode time", format("%.2f ms/frame", s.averageDecodeMilliseconds));
    }
    if (s.audioDecoder) {
        add("Audio", toQString(*s.audioDecoder));
    }
    if (s.audioOutput) {
        add("Output", toQString(*s.audioOutput));
    }
    add("Position", format("%.3f", snapshot.time) + QStringLiteral(" s @ ") +
                        toQString(MediaFormatting::rate(snapshot.rate)));
    add("Buffer",
        format("video %.2f s · audio %.2f s", s.videoBufferSeconds, s.audioBufferSeconds));
    add("Queue", QString::number(s.queuedPackets) + QStringLiteral(" packets · ") +
                     toQString(MediaFormatting::fileSize(s.queuedBytes)) +
                     (s.demuxFinished ? QStringLiteral(" · EOF") : QString()));
    // The row first appears with the first damaged packet, so normal playback has no "Errors 0"
    // line.
    if (s.decodeErrors >= 1) {
        add("Errors", QString::number(s.decodeErrors) + QStringLiteral(" damaged packets skipped"));
    }
    add("Input", toQString(MediaFormatting::bitRate(s.inputBitRate)));
    return lines;
}

std::vector<QPointF> sparklinePoints(const std::vector<std::int64_t>& samples, QSizeF size) {
    if (samples.size() < 2) {
        return {};
    }
    // A positive peak is needed because every sample is divided by it below; the size check above
    // likewise keeps the step's divisor at 1 or more.
    const std::int64_t peak = *std::max_element(samples.begin(), samples.end());
    if (peak <= 0) {
        return {};
    }
    const double w = size.width();
    const double h = size.height();
    const double step = w / static_cast<double>(samples.size() - 1);
    std::vector<QPointF> points;
    points.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double fraction = static_cast<double>(samples[i]) / static_cast<double>(peak);
        // y grows downwards, so larger samples get smaller y. In a 100 × 50 box, samples 0, 5, 10
        // give (0, 50), (50, 27.5), (100, 5).
        points.emplace_back(step * static_cast<double>(i), h - 0.9 * h * fraction);
    }
    return points;
}

} // namespace orvanto::panels
