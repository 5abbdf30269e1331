/*
 * Each wrapper is a small copyable gadget that owns its core value, so it has no identity or
 * signals and can be stored in a QVariant. Values nest: the media value produces stream values,
 * these produce video or audio values, and the snapshot produces the statistics, each made afresh
 * when it is read. The properties are CONSTANT because QML cannot change a wrapper; news arrives
 * as a new wrapper from the object that owns the state. The metatype declarations at the end let
 * the types travel through QVariant.
 */
#pragma once
// Read-only QML views of PlaybackCore's plain values: the opened media with its streams and
// chapters, the playback snapshot with its statistics, and recent files. Each wraps one core
// value and exposes its fields as properties; an absent optional reads as null
// (an invalid QVariant). Texts are UTF-8 in the core and QString here.

#include "PlaybackCore/Engine/EngineTypes.h"
#include "PlaybackCore/Library/LibraryDocument.h"
#include "PlaybackCore/State/PlaybackSnapshot.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <string_view>

namespace orvanto {

// The text is copied, so the result may outlive the view it was made from.
QString toQString(std::string_view text);
// A string that is present but empty gives a valid QVariant holding an empty QString. Only a
// missing one gives null, so QML can tell "not given" from "given as empty".
QVariant toVariant(const std::optional<std::string>& text);

// Picture details of one stream, handed out by StreamValue::video(). Getters with a QVariant
// result may be null; the others have a value at all times.
class VideoValue {
    Q_GADGET
    Q_PROPERTY(int width READ width CONSTANT)
    Q_PROPERTY(int height READ height CONSTANT)
    Q_PROPERTY(double sampleAspectRatio READ sampleAspectRatio CONSTANT)
    Q_PROPERTY(QVariant frameRate READ frameRate CONSTANT)
    Q_PROPERTY(QVariant pixelFormat READ pixelFormat CONSTANT)
    Q_PROPERTY(QVariant bitDepth READ bitDepth CONSTANT)
    Q_PROPERTY(QVariant colorPrimaries READ colorPrimaries CONSTANT)
    Q_PROPERTY(QVariant colorTransfer READ colorTransfer CONSTANT)
    Q_PROPERTY(QVariant colorMatrix READ colorMatrix CONSTANT)
    Q_PROPERTY(QVariant colorRange READ colorRange CONSTANT)
    Q_PROPERTY(QString dynamicRange READ dynamicRange CONSTANT)
    Q_PROPERTY(int rotation READ rotation CONSTANT)
    Q_PROPERTY(QVariant fieldOrder READ fieldOrder CONSTANT)
    Q_PROPERTY(double displayWidth READ displayWidth CONSTANT)
    Q_PROPERTY(double displayHeight READ displayHeight CONSTANT)
    Q_PROPERTY(QString resolutionClass READ resolutionClass CONSTANT)
public:
    // QVariant::value<VideoValue>() returns a default-made object when the variant holds another
    // type, so the wrapper needs this constructor. The same holds for the other wrappers.
    VideoValue() = default;
    explicit VideoValue(VideoDetails details) : d(std::move(details)) {}
    // Public for C++ code that needs the core value. QML does not see it, since it is neither a
    // property nor invokable.
    VideoDetails d;

    int width() const { return d.width; }
    int height() const { return d.height; }
    double sampleAspectRatio() const { return d.sampleAspectRatio; }
    // The test asks whether the optional is set, not whether its number is non-zero: a stored 0
    // reads as 0 and only an unset rate reads as null. The other optional numbers in these classes
    // follow the same pattern.
    QVariant frameRate() const { return d.frameRate ? QVariant(*d.frameRate) : QVariant(); }
    QVariant pixelFormat() const { return toVariant(d.pixelFormat); }
    QVariant bitDepth() const { return d.bitDepth ? QVariant(*d.bitDepth) : QVariant(); }
    QVariant colorPrimaries() const { return toVariant(d.colorPrimaries); }
    QVariant colorTransfer() const { return toVariant(d.colorTransfer); }
    QVariant colorMatrix() const { return toVariant(d.colorMatrix); }
    QVariant colorRange() const { return toVariant(d.colorRange); }
    QString dynamicRange() const;
    int rotation() const { return d.rotation; }
    QVariant fieldOrder() const { return toVariant(d.fieldOrder); }
    // displaySize() is called anew for each of the two display properties. They are double, unlike
    // width and height, so a fractional size is not cut to whole pixels.
    double displayWidth() const { return d.displaySize().width; }
    double displayHeight() const { return d.displaySize().height; }
    // Should the core return a temporary string, it lives until the end of this expression, and by
    // then toQString has copied it.
    QString resolutionClass() const { return toQString(d.resolutionClass()); }
    // Compares the wrapped details member by member, so a field added to the core type counts as
    // soon as that type's own comparison covers it.
    bool operator==(const VideoValue&) const = default;
};

// Sound details of one stream, handed out by StreamValue::audio(). Sample rate and channel count
// are plain numbers, while layout, format and bit depth may be null.
class AudioValue {
    Q_GADGET
    Q_PROPERTY(int sampleRate READ sampleRate CONSTANT)
    Q_PROPERTY(int channels READ channels CONSTANT)
    Q_PROPERTY(QVariant channelLayout READ channelLayout CONSTANT)
    Q_PROPERTY(QVariant sampleFormat READ sampleFormat CONSTANT)
    Q_PROPERTY(QVariant bitsPerSample READ bitsPerSample CONSTANT)
public:
    AudioValue() = default;
    explicit AudioValue(AudioDetails details) : d(std::move(details)) {}
    AudioDetails d;

    int sampleRate() const { return d.sampleRate; }
    int channels() const { return d.channels; }
    QVariant channelLayout() const { return toVariant(d.channelLayout); }
    QVariant sampleFormat() const { return toVariant(d.sampleFormat); }
    QVariant bitsPerSample() const {
        return d.bitsPerSample ? QVariant(*d.bitsPerSample) : QVariant();
    }
    bool operator==(const AudioValue&) const = default;
};

// One stream of the file. The kind is text, and the details sit in video, audio and isTextBased,
// each null unless the core holds that group, so QML should test for null before it reads a member
// such as video.width.
class StreamValue {
    Q_GADGET
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString codecName READ codecName CONSTANT)
    Q_PROPERTY(QString codecLongName READ codecLongName CONSTANT)
    Q_PROPERTY(QVariant profile READ profile CONSTANT)
    Q_PROPERTY(QVariant bitRate READ bitRate CONSTANT)
    Q_PROPERTY(QVariant language READ language CONSTANT)
    Q_PROPERTY(QVariant title READ title CONSTANT)
    Q_PROPERTY(bool isDefault READ isDefault CONSTANT)
    Q_PROPERTY(bool isForced READ isForced CONSTANT)
    Q_PROPERTY(bool isAttachedPicture READ isAttachedPicture CONSTANT)
    Q_PROPERTY(QVariant video READ video CONSTANT)
    Q_PROPERTY(QVariant audio READ audio CONSTANT)
    Q_PROPERTY(QVariant isTextBased READ isTextBased CONSTANT)
public:
    StreamValue() = default;
    explicit StreamValue(StreamInfo info) : s(std::move(info)) {}
    StreamInfo s;

    // The number stored in the stream, not its place in a list. It is what the videoStream and
    // audioStream properties of MediaValue refer to: in audioStreams, the first entry may well
    // have index 1.
    int index() const { return s.index; }
    QString kind() const;
    QString codecName() const { return toQString(s.codecName); }
    QString codecLongName() const { return toQString(s.codecLongName); }
    QVariant profile() const { return toVariant(s.profile); }
    // The cast picks QVariant's 64-bit constructor whatever integer type the core uses, so large
    // rates are not narrowed.
    QVariant bitRate() const { return s.bitRate ? QVariant(qint64(*s.bitRate)) : QVariant(); }
    QVariant language() const { return toVariant(s.language); }
    QVariant title() const { return toVariant(s.title); }
    bool isDefault() const { return s.isDefault; }
    bool isForced() const { return s.isForced; }
    bool isAttachedPicture() const { return s.isAttachedPicture; }
    // Makes a new VideoValue with its own copy of the details on every read. A binding that needs
    // several fields does better to read it once and keep the result.
    QVariant video() const;
    QVariant audio() const;
    QVariant isTextBased() const;
    // The track menu label; `number` is the 1-based position among streams of this kind.
    Q_INVOKABLE QString menuLabel(int number) const { return toQString(s.menuLabel(number)); }
    bool operator==(const StreamValue&) const = default;
};

// One chapter, with its times passed through as the core stores them. The id comes from the core
// as well and need not equal the position in MediaValue::chapters().
class ChapterValue {
    Q_GADGET
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(double start READ start CONSTANT)
    Q_PROPERTY(double end READ end CONSTANT)
public:
    ChapterValue() = default;
    explicit ChapterValue(Chapter chapter) : c(std::move(chapter)) {}
    Chapter c;

    int id() const { return c.id; }
    QString title() const { return toQString(c.title); }
    double start() const { return c.start; }
    double end() const { return c.end; }
    bool operator==(const ChapterValue&) const = default;
};

// A successful open: the file's description plus what the engine chose.
class MediaValue {
    // The streams appear both in full and split by kind, and the chosen ones are given as stream
    // indexes rather than as objects. Lists are rebuilt with copies on each read, so a loop in QML
    // should hold the list in a variable instead of reading the property on every pass.
    Q_GADGET
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(QString filePath READ filePath CONSTANT)
    Q_PROPERTY(QVariant fileSize READ fileSize CONSTANT)
    Q_PROPERTY(QString containerName READ containerName CONSTANT)
    Q_PROPERTY(QString containerShortName READ containerShortName CONSTANT)
    Q_PROPERTY(QVariant duration READ duration CONSTANT)
    Q_PROPERTY(QVariant overallBitRate READ overallBitRate CONSTANT)
    Q_PROPERTY(QVariant title READ title CONSTANT)
    Q_PROPERTY(QVariantList metadata READ metadata CONSTANT)
    Q_PROPERTY(QVariantList streams READ streams CONSTANT)
    Q_PROPERTY(QVariantList videoStreams READ videoStreams CONSTANT)
    Q_PROPERTY(QVariantList audioStreams READ audioStreams CONSTANT)
    Q_PROPERTY(QVariantList subtitleStreams READ subtitleStreams CONSTANT)
    Q_PROPERTY(QVariantList chapters READ chapters CONSTANT)
    Q_PROPERTY(QVariant videoStream READ videoStream CONSTANT)
    Q_PROPERTY(QVariant audioStream READ audioStream CONSTANT)
    Q_PROPERTY(QStringList warnings READ warnings CONSTANT)
    Q_PROPERTY(QString reportText READ reportText CONSTANT)
public:
    MediaValue() = default;
    explicit MediaValue(OpenedMedia media) : m(std::move(media)) {}
    OpenedMedia m;

    QString fileName() const { return toQString(m.info.fileName); }
    QString filePath() const { return toQString(m.info.filePath); }
    QVariant fileSize() const {
        // Null means the size is not known; a file known to be empty reads as 0.
        return m.info.fileSize ? QVariant(qint64(*m.info.fileSize)) : QVariant();
    }
    QString containerName() const { return toQString(m.info.containerName); }
    QString containerShortName() const { return toQString(m.info.containerShortName); }
    QVariant duration() const { return m.info.duration ? QVariant(*m.info.duration) : QVariant(); }
    QVariant overallBitRate() const {
        return m.info.overallBitRate ? QVariant(qint64(*m.info.overallBitRate)) : QVariant();
    }
    // An empty title tag comes through as an empty string. PlayerController::title() is the one
    // that skips such a tag and falls back to the file name.
    QVariant title() const { return toVariant(m.info.title()); }
    QVariantList metadata() const; // of {key, value} maps
    QVariantList streams() const;
    QVariantList videoStreams() const;
    QVariantList audioStreams() const;
    QVariantList subtitleStreams() const;
    QVariantList chapters() const;
    // A stream index, not a StreamValue and not a list position. If it is 2, the matching entry of
    // streams() is the one whose index is 2, wherever it stands in the list.
    QVariant videoStream() const { return m.videoStream ? QVariant(*m.videoStream) : QVariant(); }
    // The audio stream chosen when the file was opened. Once the playback snapshot names an audio
    // stream, PlayerController::activeAudio() prefers that one, so this value does not follow a
    // later switch.
    QVariant audioStream() const { return m.audioStream ? QVariant(*m.audioStream) : QVariant(); }
    QStringList warnings() const;
    QString reportText() const { return toQString(m.info.reportText()); }
    // PlayerController::setMedia() uses this to decide whether the media changed. The fields are
    // listed by hand, so one added to OpenedMedia must be added here too, or a difference in it
    // alone would be dropped without a signal. The subtitle choice counts although no property
    // exposes it.
    bool operator==(const MediaValue& other) const {
        return m.info == other.m.info && m.videoStream == other.m.videoStream &&
               m.audioStream == other.m.audioStream && m.subtitle == other.m.subtitle &&
               m.warnings == other.m.warnings;
    }
};

// Figures about decoding, rendering and buffering that belong to one snapshot. It is a frozen
// copy: numbers do not move in an instance already held, and newer ones come with the next
// SnapshotValue.
class StatsValue {
    Q_GADGET
    Q_PROPERTY(QVariant videoDecoder READ videoDecoder CONSTANT)
    Q_PROPERTY(bool isHardwareDecoding READ isHardwareDecoding CONSTANT)
    Q_PROPERTY(QVariant audioDecoder READ audioDecoder CONSTANT)
    Q_PROPERTY(QVariant audioOutput READ audioOutput CONSTANT)
    Q_PROPERTY(qint64 framesDecoded READ framesDecoded CONSTANT)
    Q_PROPERTY(qint64 framesDroppedLate READ framesDroppedLate CONSTANT)
    Q_PROPERTY(QVariant rendererFramesDisplayed READ rendererFramesDisplayed CONSTANT)
    Q_PROPERTY(QVariant rendererFramesDropped READ rendererFramesDropped CONSTANT)
    Q_PROPERTY(qint64 decodeErrors READ decodeErrors CONSTANT)
    Q_PROPERTY(double averageDecodeMilliseconds READ averageDecodeMilliseconds CONSTANT)
    Q_PROPERTY(double renderedFPS READ renderedFPS CONSTANT)
    Q_PROPERTY(double videoBufferSeconds READ videoBufferSeconds CONSTANT)
    Q_PROPERTY(double audioBufferSeconds READ audioBufferSeconds CONSTANT)
    Q_PROPERTY(qint64 queuedPackets READ queuedPackets CONSTANT)
    Q_PROPERTY(qint64 queuedBytes READ queuedBytes CONSTANT)
    Q_PROPERTY(qint64 inputBitRate READ inputBitRate CONSTANT)
    Q_PROPERTY(QVariantList inputBitRateHistory READ inputBitRateHistory CONSTANT)
    Q_PROPERTY(bool demuxFinished READ demuxFinished CONSTANT)
public:
    StatsValue() = default;
    explicit StatsValue(PlaybackStats stats) : s(std::move(stats)) {}
    PlaybackStats s;

    QVariant videoDecoder() const { return toVariant(s.videoDecoder); }
    bool isHardwareDecoding() const { return s.isHardwareDecoding; }
    QVariant audioDecoder() const { return toVariant(s.audioDecoder); }
    QVariant audioOutput() const { return toVariant(s.audioOutput); }
    qint64 framesDecoded() const { return s.framesDecoded; }
    qint64 framesDroppedLate() const { return s.framesDroppedLate; }
    // Null when the core has no count from the renderer, which differs from a count of 0. A view
    // should show the two differently.
    QVariant rendererFramesDisplayed() const {
        return s.rendererFramesDisplayed ? QVariant(qint64(*s.rendererFramesDisplayed))
                                         : QVariant();
    }
    QVariant rendererFramesDropped() const {
        return s.rendererFramesDropped ? QVariant(qint64(*s.rendererFramesDropped)) : QVariant();
    }
    qint64 decodeErrors() const { return s.decodeErrors; }
    double averageDecodeMilliseconds() const { return s.averageDecodeMilliseconds; }
    double renderedFPS() const { return s.renderedFPS; }
    double videoBufferSeconds() const { return s.videoBufferSeconds; }
    double audioBufferSeconds() const { return s.audioBufferSeconds; }
    qint64 queuedPackets() const { return s.queuedPackets; }
    qint64 queuedBytes() const { return s.queuedBytes; }
    qint64 inputBitRate() const { return s.inputBitRate; }
    // The samples in the order the core keeps them, as 64-bit integers. An empty history gives an
    // empty list, not null.
    QVariantList inputBitRateHistory() const;
    bool demuxFinished() const { return s.demuxFinished; }
    bool operator==(const StatsValue&) const = default;
};

// PlaybackPhase as text for QML: "idle", "loading", "paused", "playing", "ended", "failed".
QString phaseName(const PlaybackPhase& phase);

// Playback state at one moment. The phase is spread over three properties and the subtitle
// selection over another three; since all come from the same stored snapshot, they agree with each
// other as long as they are read from one instance.
class SnapshotValue {
    Q_GADGET
    Q_PROPERTY(QString phase READ phase CONSTANT)
    Q_PROPERTY(QString failureMessage READ failureMessage CONSTANT)
    Q_PROPERTY(bool isActive READ isActive CONSTANT)
    Q_PROPERTY(double time READ time CONSTANT)
    Q_PROPERTY(QVariant duration READ duration CONSTANT)
    Q_PROPERTY(double bufferedUntil READ bufferedUntil CONSTANT)
    Q_PROPERTY(float rate READ rate CONSTANT)
    Q_PROPERTY(bool isBuffering READ isBuffering CONSTANT)
    Q_PROPERTY(QVariant subtitleText READ subtitleText CONSTANT)
    Q_PROPERTY(QVariant audioStream READ audioStream CONSTANT)
    // "off", "embedded" or "external", with the payload in the two properties after it.
    Q_PROPERTY(QString subtitleKind READ subtitleKind CONSTANT)
    Q_PROPERTY(int subtitleStreamIndex READ subtitleStreamIndex CONSTANT)
    Q_PROPERTY(QString subtitleName READ subtitleName CONSTANT)
    Q_PROPERTY(orvanto::StatsValue stats READ stats CONSTANT)
public:
    SnapshotValue() = default;
    explicit SnapshotValue(PlaybackSnapshot snapshot) : s(std::move(snapshot)) {}
    PlaybackSnapshot s;

    QString phase() const { return phaseName(s.phase); }
    // Asked of the phase whatever its kind, so check for phase "failed" before showing it as an
    // error.
    QString failureMessage() const { return toQString(s.phase.message()); }
    bool isActive() const { return s.phase.isActive(); }
    double time() const { return s.time; }
    // Null while the snapshot has no duration. PlayerController::duration() then tries the opened
    // media and ends at 0, so a view that needs a plain number should use that.
    QVariant duration() const { return s.duration ? QVariant(*s.duration) : QVariant(); }
    double bufferedUntil() const { return s.bufferedUntil; }
    float rate() const { return s.rate; }
    bool isBuffering() const { return s.isBuffering; }
    QVariant subtitleText() const { return toVariant(s.subtitleText); }
    // Null when the snapshot names no audio stream, in which case the controller uses the one
    // chosen at opening.
    QVariant audioStream() const { return s.audioStream ? QVariant(*s.audioStream) : QVariant(); }
    QString subtitleKind() const;
    // Read subtitleKind first. The index and the name are fetched without a check of the kind, and
    // only "embedded" gives the index a meaning, as "external" does for the name.
    int subtitleStreamIndex() const { return s.subtitle.streamIndex(); }
    QString subtitleName() const { return toQString(s.subtitle.name()); }
    // Copies the whole statistics, the bit rate history included, so each QML expression of the
    // form snapshot.stats.x pays for a full copy.
    StatsValue stats() const { return StatsValue(s.stats); }
    // Covers the playback time and the statistics too, so two snapshots taken moments apart during
    // playback normally differ.
    bool operator==(const SnapshotValue&) const = default;
};

// One entry of the recent files, made for each stored item by PlayerController::recentsValue(). It
// copies the item, so it stays readable after the list has been replaced.
class RecentValue {
    Q_GADGET
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QDateTime lastOpened READ lastOpened CONSTANT)
    Q_PROPERTY(bool isAudio READ isAudio CONSTANT)
public:
    RecentValue() = default;
    explicit RecentValue(RecentItem item) : r(std::move(item)) {}
    RecentItem r;

    QString path() const { return toQString(r.path); }
    QString displayName() const { return toQString(r.displayName); }
    QDateTime lastOpened() const;
    // Judged by the extension of the path alone: "song.mka" is audio, while an "mkv" file that
    // holds nothing but sound is not.
    bool isAudio() const;
    bool operator==(const RecentValue&) const = default;
};

} // namespace orvanto

// These stand outside the namespace because the macro specializes a Qt template in the global
// scope, and after the classes because it needs complete types. Names must therefore be fully
// qualified.
Q_DECLARE_METATYPE(orvanto::VideoValue)
Q_DECLARE_METATYPE(orvanto::AudioValue)
Q_DECLARE_METATYPE(orvanto::StreamValue)
Q_DECLARE_METATYPE(orvanto::ChapterValue)
Q_DECLARE_METATYPE(orvanto::MediaValue)
Q_DECLARE_METATYPE(orvanto::StatsValue)
Q_DECLARE_METATYPE(orvanto::SnapshotValue)
Q_DECLARE_METATYPE(orvanto::RecentValue)
