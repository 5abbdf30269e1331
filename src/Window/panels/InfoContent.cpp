/*
 * Builds the texts and symbols that describe an open media file, as plain values with no state
 * kept between calls. Rates, sizes and times go through MediaFormatting, and free text such as
 * titles, tags and paths through displayText(), which cleans and shortens it. Rows are collected
 * by add(), which drops empty values, so a missing field can simply be passed on as an empty
 * string. hasCard() selects the streams meant for streamCard(), while isPlaying() compares a
 * stream with what the engine and the snapshot have selected.
 */
#include "InfoContent.h"

#include "Orvanto/MediaValues.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include <cmath>
#include <cstdio>

namespace orvanto::panels {

namespace {

// An absent value becomes an empty string, which add() then leaves out.
QString optionalText(const std::optional<std::string>& value) {
    return value ? displayText(*value) : QString();
}

const QString times = QStringLiteral(" \u00d7 ");

// A tile is shown even when the codec has no name, so it gets a dash where a row would be dropped.
QString codecTitle(const StreamInfo& stream) {
    return stream.codecName.empty() ? QStringLiteral("\u2014")
                                    : toQString(stream.codecName).toUpper();
}

// Rows with an empty value are dropped here, so the views never lay out an empty row.
void add(std::vector<InfoLine>& lines, const char* label, QString value, int lineLimit = 1) {
    if (!value.isEmpty()) {
        lines.push_back({QString::fromUtf8(label), std::move(value), lineLimit});
    }
}

void addVideoLines(std::vector<InfoLine>& lines, const VideoDetails& video) {
    QString resolution = QString::number(video.width) + times + QString::number(video.height);
    // A ratio of exactly 1 means square pixels and adds nothing. For 720 by 576 with a ratio of
    // 1.0667 the row reads "720 × 576 (SAR 1.067)".
    if (video.sampleAspectRatio != 1) {
        char sar[48];
        std::snprintf(sar, sizeof sar, " (SAR %.3f)", video.sampleAspectRatio);
        resolution += QString::fromLatin1(sar);
    }
    add(lines, "Resolution", resolution);
    const DisplaySize display = video.displaySize();
    // Fractions are cut off, not rounded: a width of 1023.9 is shown as 1023.
    add(lines, "Display size",
        QString::number(static_cast<long long>(std::trunc(display.width))) + times +
            QString::number(static_cast<long long>(std::trunc(display.height))));
    if (video.frameRate) {
        add(lines, "Frame rate", toQString(MediaFormatting::frameRate(*video.frameRate)));
    }
    add(lines, "Pixel format", optionalText(video.pixelFormat));
    if (video.bitDepth) {
        add(lines, "Bit depth", QString::number(*video.bitDepth) + QStringLiteral("-bit"));
    }
    add(lines, "Dynamic range", toQString(rawValue(video.dynamicRange)));
    add(lines, "Primaries", optionalText(video.colorPrimaries));
    add(lines, "Transfer", optionalText(video.colorTransfer));
    add(lines, "Matrix", optionalText(video.colorMatrix));
    add(lines, "Range", optionalText(video.colorRange));
    add(lines, "Scan", optionalText(video.fieldOrder));
    // Zero means upright and gets no row.
    if (video.rotation != 0) {
        add(lines, "Rotation", QString::number(video.rotation) + QStringLiteral("\u00b0"));
    }
}

void addAudioLines(std::vector<InfoLine>& lines, const AudioDetails& audio) {
    add(lines, "Sample rate", toQString(MediaFormatting::sampleRate(audio.sampleRate)));
    // The stored layout name wins; a missing or empty one is replaced by a summary made from the
    // channel count. Six channels with the layout "5.1" read "6 · 5.1".
    const QString layout = audio.channelLayout && !audio.channelLayout->empty()
                               ? displayText(*audio.channelLayout)
                               : toQString(MediaFormatting::channelSummary(audio.channels));
    add(lines, "Channels", QString::number(audio.channels) + QStringLiteral(" · ") + layout);
    add(lines, "Sample format", optionalText(audio.sampleFormat));
    if (audio.bitsPerSample) {
        add(lines, "Bit depth", QString::number(*audio.bitsPerSample) + QStringLiteral("-bit"));
    }
}

} // namespace

// Cuts first and cleans afterwards, so the loop handles at most `maxCharacters` UTF-16 units
// however long the text is. The ellipsis comes on top of the limit: 600 units with a limit of 500
// give 501.
QString displayText(const std::string& value, qsizetype maxCharacters) {
    QString result = toQString(value);
    bool cut = false;
    if (result.size() > maxCharacters) {
        result.truncate(maxCharacters);
        cut = true;
    }
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        // Covers the control characters below the space (tab and line breaks among them), DEL, the
        // range 0x80 to 0x9f, and the Unicode line and paragraph separators. They are replaced
        // rather than removed, so that words on either side of a line break stay apart.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029) {
            c = QLatin1Char(' ');
        }
    }
    if (cut) {
        result += QChar(0x2026);
    }
    return result;
}

QString languageName(const std::string& code) {
    // The empty result makes add() drop the "Language" row.
    if (code.empty()) {
        return {};
    }
    // MediaFormatting's menu form answers with the code in upper case when ICU has no
    // name for it; here the stored code is shown as it is.
    const std::string name = MediaFormatting::languageDisplayName(code);
    // Upper-cases ASCII letters only, independent of any locale, to recognise an answer that is
    // just the code again. If "xyz" comes back as "XYZ", the function returns "xyz".
    std::string upper = code;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name.empty() || name == upper ? displayText(code) : displayText(name);
}

// The stream and its details are separate optionals, and both must be set. With neither kind of
// details the list is empty, which InfoPanelModel::rebuild() uses to decide the gap above its
// first row.
std::vector<HighlightTile> highlightTiles(const std::optional<StreamInfo>& video,
                                          const std::optional<StreamInfo>& audio,
                                          bool hardwareDecoding) {
    std::vector<HighlightTile> tiles;
    if (video && video->video) {
        const VideoDetails& d = *video->video;
        QString caption = toQString(d.resolutionClass());
        // The caption names the dynamic range only when it is not SDR.
        if (d.dynamicRange != DynamicRange::sdr) {
            caption += QStringLiteral(" · ") + toQString(rawValue(d.dynamicRange));
        }
        tiles.push_back({QStringLiteral("rectangle.on.rectangle"),
                         QString::number(d.width) + times + QString::number(d.height), caption});
        // Kept with a dash when the frame rate is unknown, so a video stream with details gives
        // three tiles in a fixed order.
        tiles.push_back({QStringLiteral("film.stack"),
                         d.frameRate ? toQString(MediaFormatting::frameRate(*d.frameRate))
                                     : QStringLiteral("\u2014"),
                         QStringLiteral("Frame rate")});
        tiles.push_back({QStringLiteral("cpu"), codecTitle(*video),
                         hardwareDecoding ? QStringLiteral("Hardware decoded")
                                          : QStringLiteral("Software decoded")});
    }
    if (audio && audio->audio) {
        const AudioDetails& d = *audio->audio;
        tiles.push_back({QStringLiteral("hifispeaker.2"), codecTitle(*audio),
                         toQString(MediaFormatting::sampleRate(d.sampleRate)) +
                             QStringLiteral(" · ") +
                             toQString(MediaFormatting::channelSummary(d.channels))});
    }
    return tiles;
}

std::vector<InfoLine> fileLines(const MediaInfo& info) {
    std::vector<InfoLine> lines;
    add(lines, "Container", displayText(info.containerName));
    if (info.fileSize) {
        add(lines, "Size", toQString(MediaFormatting::fileSize(*info.fileSize)));
    }
    if (info.duration) {
        add(lines, "Duration", toQString(MediaFormatting::timecode(*info.duration, false)));
    }
    if (info.overallBitRate) {
        add(lines, "Overall bit rate", toQString(MediaFormatting::bitRate(*info.overallBitRate)));
    }
    // A path can be long, so it may wrap over three lines where other file rows get one.
    add(lines, "Location", displayText(info.filePath), 3);
    return lines;
}

bool hasCard(const StreamInfo& stream) {
    return stream.kind == StreamKind::video || stream.kind == StreamKind::audio ||
           stream.kind == StreamKind::subtitle;
}

StreamCardContent streamCard(const StreamInfo& stream) {
    StreamCardContent card;
    card.streamIndex = stream.index;
    switch (stream.kind) {
    case StreamKind::video:
        card.symbol = QStringLiteral("film");
        break;
    case StreamKind::audio:
        card.symbol = QStringLiteral("waveform");
        break;
    case StreamKind::subtitle:
        card.symbol = QStringLiteral("captions.bubble");
        break;
    // InfoPanelModel filters with hasCard() first, so its cards do not get this symbol; it keeps
    // the function defined for the remaining kinds.
    default:
        card.symbol = QStringLiteral("doc");
        break;
    }
    card.heading = toQString(capitalizedName(stream.kind)) + QStringLiteral(" · Stream ") +
                   QString::number(stream.index);

    std::vector<InfoLine>& lines = card.lines;
    add(lines, "Codec", displayText(stream.codecLongName), 2);
    add(lines, "Profile", optionalText(stream.profile));
    add(lines, "Language", stream.language ? languageName(*stream.language) : QString());
    add(lines, "Title", optionalText(stream.title), 2);
    if (stream.bitRate) {
        add(lines, "Bit rate", toQString(MediaFormatting::bitRate(*stream.bitRate)));
    }
    // The detail rows depend on which details are present, not on the kind that chose the symbol
    // above.
    if (stream.video) {
        addVideoLines(lines, *stream.video);
    }
    if (stream.audio) {
        addAudioLines(lines, *stream.audio);
    }
    if (stream.subtitle) {
        add(lines, "Type",
            stream.subtitle->isTextBased ? QStringLiteral("Text")
                                         : QStringLiteral("Image-based (not shown)"));
        if (stream.isForced) {
            add(lines, "Flags", QStringLiteral("Forced"));
        }
    }
    return card;
}

bool isPlaying(const StreamInfo& stream, const OpenedMedia& media,
               const PlaybackSnapshot& snapshot) {
    switch (stream.kind) {
    case StreamKind::subtitle:
        // The kind is tested before the index, so that a selection of another kind cannot match a
        // stream by its number.
        return snapshot.subtitle.is(SubtitleSelection::Kind::embedded) &&
               snapshot.subtitle.streamIndex() == stream.index;
    case StreamKind::audio:
        return snapshot.audioStream == stream.index;
    // The video stream is fixed in the opened media, whereas audio and subtitle choices are read
    // from the snapshot and can change during playback.
    case StreamKind::video:
        return media.videoStream == stream.index;
    default:
        return false;
    }
}

std::vector<MetadataTag> listedTags(const MediaInfo& info) {
    static const char* const hidden[] = {"title", "major_brand", "minor_version",
                                         "compatible_brands"};
    std::vector<MetadataTag> tags;
    for (const MetadataTag& tag : info.metadata) {
        // Lower-casing the key hides "TITLE" as well as "title". The whole key has to match, so
        // "title-eng" stays listed, and the tag is copied with its key as stored.
        const QString key = toQString(tag.key).toLower();
        bool isHidden = false;
        for (const char* name : hidden) {
            isHidden = isHidden || key == QLatin1String(name);
        }
        if (!isHidden) {
            tags.push_back(tag);
        }
    }
    return tags;
}

} // namespace orvanto::panels
