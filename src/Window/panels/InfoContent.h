#pragma once
// What the information panel shows, as plain values built from the open file's description,
// the engine's choices and the latest snapshot: the highlight tiles, the file rows, one card
// per video, audio and subtitle stream, the chapters and the remaining container tags. Pure
// functions; the panel's model (InfoPanelModel) turns them into rows for the views.

#include "PlaybackCore/Engine/EngineTypes.h"
#include "PlaybackCore/Media/MediaInfo.h"
#include "PlaybackCore/State/PlaybackSnapshot.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanto::panels {

// A labelled fact; shown only when `value` is not empty.
struct InfoLine {
    QString label;
    QString value;
    int lineLimit = 1;
    bool operator==(const InfoLine&) const = default;
};

struct HighlightTile {
    QString symbol;
    QString title;
    QString caption;
    bool operator==(const HighlightTile&) const = default;
};

struct StreamCardContent {
    int streamIndex = 0;
    QString symbol;  // "film", "waveform", "captions.bubble" or "doc"
    QString heading; // "Audio · Stream 1"
    std::vector<InfoLine> lines;
    bool operator==(const StreamCardContent&) const = default;
};

// Stored text made fit for one line of a view: control characters and line breaks become
// spaces, and a text past `maxCharacters` is cut there with an ellipsis (a tag can hold
// hundreds of kilobytes; the copied report keeps the full text).
QString displayText(const std::string& text, qsizetype maxCharacters = 2000);

// The language's name in the user's locale ("English" for "eng"); the code as stored when
// the locale has no name for it.
QString languageName(const std::string& code);

// Picture, frame rate and decoder tiles when `video` has video details; an audio tile when
// `audio` has audio details.
std::vector<HighlightTile> highlightTiles(const std::optional<StreamInfo>& video,
                                          const std::optional<StreamInfo>& audio,
                                          bool hardwareDecoding);

// Container, Size, Duration, Overall bit rate, Location; only those with a value.
std::vector<InfoLine> fileLines(const MediaInfo& info);

// Streams of kind video, audio or subtitle get a card, in stream order.
bool hasCard(const StreamInfo& stream);
StreamCardContent streamCard(const StreamInfo& stream);

// The stream is the one being played: the opened video stream, the snapshot's audio
// stream, or the snapshot's embedded subtitle stream.
bool isPlaying(const StreamInfo& stream, const OpenedMedia& media,
               const PlaybackSnapshot& snapshot);

// Container tags other than the title and the MP4 brand tags, in stored order.
std::vector<MetadataTag> listedTags(const MediaInfo& info);

} // namespace orvanto::panels
