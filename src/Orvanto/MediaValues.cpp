/*
 * Turns core values into types QML can read: UTF-8 text becomes QString, enumerators become fixed
 * words, and vectors become variant lists of wrapper values. The list getters of the media value
 * go through one template, which copies each element into its wrapper, so a result stays valid
 * after the core value is gone. Nothing is cached, and each read converts again.
 */
#include "Orvanto/MediaValues.h"

#include "Orvanto/MediaTypes.h"

#include <QVariantMap>

namespace orvanto {

QString toQString(std::string_view text) {
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant toVariant(const std::optional<std::string>& text) {
    return text ? QVariant(toQString(*text)) : QVariant();
}

namespace {
// Value is named by the caller and Core is deduced from the vector. Value needs a constructor
// taking one Core and must be known to the metatype system, or fromValue does not compile.
template <class Value, class Core>
QVariantList wrapAll(const std::vector<Core>& values) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const Core& value : values) {
        list.append(QVariant::fromValue(Value(value)));
    }
    return list;
}
} // namespace

QString VideoValue::dynamicRange() const {
    return toQString(rawValue(d.dynamicRange));
}

QString StreamValue::kind() const {
    return toQString(rawValue(s.kind));
}

QVariant StreamValue::video() const {
    // Depends on whether the video details are present, not on the stream's kind.
    return s.video ? QVariant::fromValue(VideoValue(*s.video)) : QVariant();
}

QVariant StreamValue::audio() const {
    return s.audio ? QVariant::fromValue(AudioValue(*s.audio)) : QVariant();
}

QVariant StreamValue::isTextBased() const {
    // Three outcomes: null without subtitle details, otherwise true or false. QML code that treats
    // null as false loses that difference.
    return s.subtitle ? QVariant(s.subtitle->isTextBased) : QVariant();
}

QVariantList MediaValue::metadata() const {
    QVariantList list;
    for (const MetadataTag& tag : m.info.metadata) {
        // A list of maps keeps the order of the tags and lets a key occur twice, which a single
        // map keyed by tag could not.
        list.append(QVariantMap{{QStringLiteral("key"), toQString(tag.key)},
                                {QStringLiteral("value"), toQString(tag.value)}});
    }
    return list;
}

QVariantList MediaValue::streams() const {
    return wrapAll<StreamValue>(m.info.streams);
}
QVariantList MediaValue::videoStreams() const {
    return wrapAll<StreamValue>(m.info.videoStreams());
}
QVariantList MediaValue::audioStreams() const {
    return wrapAll<StreamValue>(m.info.audioStreams());
}
QVariantList MediaValue::subtitleStreams() const {
    return wrapAll<StreamValue>(m.info.subtitleStreams());
}
QVariantList MediaValue::chapters() const {
    return wrapAll<ChapterValue>(m.info.chapters);
}

QStringList MediaValue::warnings() const {
    QStringList list;
    for (const std::string& warning : m.warnings) {
        list << toQString(warning);
    }
    return list;
}

QVariantList StatsValue::inputBitRateHistory() const {
    QVariantList list;
    for (std::int64_t value : s.inputBitRateHistory) {
        // std::int64_t may be long on some platforms while qint64 is long long, the 64-bit type
        // QVariant takes, so the conversion is spelled out.
        list.append(qint64(value));
    }
    return list;
}

QString phaseName(const PlaybackPhase& phase) {
    switch (phase.kind()) {
    case PlaybackPhase::Kind::idle:
        return QStringLiteral("idle");
    case PlaybackPhase::Kind::loading:
        return QStringLiteral("loading");
    case PlaybackPhase::Kind::paused:
        return QStringLiteral("paused");
    case PlaybackPhase::Kind::playing:
        return QStringLiteral("playing");
    case PlaybackPhase::Kind::ended:
        return QStringLiteral("ended");
    case PlaybackPhase::Kind::failed:
        return QStringLiteral("failed");
    }
    // Reached only when the kind matches none of the cases. With no default label, the compiler
    // can warn when an enumerator is added and not handled here.
    return QStringLiteral("idle");
}

QString SnapshotValue::subtitleKind() const {
    switch (s.subtitle.kind()) {
    case SubtitleSelection::Kind::off:
        return QStringLiteral("off");
    case SubtitleSelection::Kind::embedded:
        return QStringLiteral("embedded");
    case SubtitleSelection::Kind::external:
        return QStringLiteral("external");
    }
    return QStringLiteral("off");
}

QDateTime RecentValue::lastOpened() const {
    // The cast drops what is below a millisecond: 1,500,900 microseconds become 1500 ms. The
    // result is a UTC time, so a view that wants local time has to convert it.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(r.lastOpened.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

bool RecentValue::isAudio() const {
    return MediaTypes::isAudioPath(path());
}

} // namespace orvanto
