// The audio and subtitle items shared by the Audio menu and the control bar's tracks menu.

#include "Window/Actions.h"

#include "Orvanto/MediaValues.h"
#include "Orvanto/PlayerController.h"

#include <QVariantMap>

namespace orvanto {
namespace {

// Shown as the tool tip on subtitle tracks that are listed but can't be chosen.
const QString imageSubtitlesTip =
    QStringLiteral("Image-based subtitles (PGS, VobSub) aren’t supported yet");

// Builds one row as a map that QML can read, with the kind stored as a plain int. A stream index
// of -1 marks a row that stands for no stream.
QVariantMap item(Actions::TrackItemKind kind, const QString& text, bool checked = false,
                 bool enabled = true, int streamIndex = -1, const QString& toolTip = {}) {
    return {{QStringLiteral("kind"), static_cast<int>(kind)},
            {QStringLiteral("text"), text},
            {QStringLiteral("checked"), checked},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("streamIndex"), streamIndex},
            {QStringLiteral("toolTip"), toolTip}};
}

} // namespace

bool Actions::hasSubtitle() const {
    return controller_ && !controller_->snapshot().subtitle.is(SubtitleSelection::Kind::off);
}

// Precondition: the controller is set, which refresh() checks before calling. The list is rebuilt
// from scratch in display order, and chooseTrackItem() relies on positions in it.
void Actions::refreshTrackItems() {
    const PlaybackSnapshot& snapshot = controller_->snapshot();
    const auto& media = controller_->media();
    QVariantList items;

    items.append(item(SectionHeader, QStringLiteral("Audio"), false, false));
    const std::vector<StreamInfo> audio =
        media ? media->info.audioStreams() : std::vector<StreamInfo>{};
    // Covers both no open media and media without audio streams.
    if (audio.empty()) {
        items.append(item(NoAudio, QStringLiteral("No Audio"), false, false));
    }
    int number = 0;
    for (const StreamInfo& stream : audio) {
        // The label counts from 1 within the audio tracks, while selection uses the stream's own
        // index: streams 1 and 3 are labelled with numbers 1 and 2 but carry 1 and 3.
        items.append(item(AudioTrack, toQString(stream.menuLabel(++number)),
                          snapshot.audioStream == stream.index, true, stream.index));
    }

    const SubtitleSelection& selection = snapshot.subtitle;
    items.append(item(SectionHeader, QStringLiteral("Subtitles"), false, false));
    items.append(
        item(SubtitlesOff, QStringLiteral("Off"), selection.is(SubtitleSelection::Kind::off)));
    // Subtitle numbering starts again at 1, independent of the audio count.
    number = 0;
    const std::vector<StreamInfo> subtitles =
        media ? media->info.subtitleStreams() : std::vector<StreamInfo>{};
    for (const StreamInfo& stream : subtitles) {
        // A stream without subtitle details counts as not text-based, so it is disabled and gets
        // the tool tip.
        const bool textBased = stream.subtitle && stream.subtitle->isTextBased;
        // The kind is tested first, so streamIndex() is read only for an embedded selection.
        const bool checked = selection.is(SubtitleSelection::Kind::embedded) &&
                             selection.streamIndex() == stream.index;
        items.append(item(SubtitleTrack, toQString(stream.menuLabel(++number)), checked, textBased,
                          stream.index, textBased ? QString() : imageSubtitlesTip));
    }
    if (selection.is(SubtitleSelection::Kind::external)) {
        items.append(item(ExternalSubtitle, toQString(selection.name()), true));
    }
    items.append(item(AddSubtitleFileItem, QStringLiteral("Add Subtitle File…")));

    // Snapshot changes call this often; comparing first keeps open menus from being rebuilt for an
    // identical list.
    if (items != trackItems_) {
        trackItems_ = std::move(items);
        emit trackItemsChanged();
    }
}

void Actions::chooseTrackItem(int row) {
    if (!controller_ || row < 0 || row >= trackItems_.size()) {
        return;
    }
    // A copy, because a selection made below can lead to a refresh that replaces trackItems_ while
    // this method is still running.
    const QVariantMap chosen = trackItems_.at(row).toMap();
    if (!chosen.value(QStringLiteral("enabled")).toBool()) {
        return;
    }
    const int index = chosen.value(QStringLiteral("streamIndex")).toInt();
    switch (static_cast<TrackItemKind>(chosen.value(QStringLiteral("kind")).toInt())) {
    case AudioTrack:
        // Un-checking the playing track does nothing.
        if (!chosen.value(QStringLiteral("checked")).toBool()) {
            controller_->selectAudio(index);
        }
        break;
    case SubtitlesOff:
        controller_->selectSubtitles(SubtitleSelection::off());
        break;
    case SubtitleTrack:
        // Unlike audio, this doesn't look at the checked state, so choosing the current track
        // passes the selection on again.
        controller_->selectSubtitles(SubtitleSelection::embedded(index));
        break;
    case AddSubtitleFileItem:
        controller_->presentSubtitlePanel();
        break;
    case SectionHeader:
    case NoAudio:
    case ExternalSubtitle:
        // Headers and "No Audio" are disabled and already stopped above; the external subtitle row
        // is enabled, so it does get here.
        break;
    }
}

} // namespace orvanto
