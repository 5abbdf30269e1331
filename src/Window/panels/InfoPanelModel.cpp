/*
 * Flattens an open file's description into one list of rows and serves it to views by role. A
 * change of controller or media runs rebuild(), which resets the model and refills the rows along
 * with side tables for cards and chapters; a row refers to those by index. Snapshot and
 * active-audio changes run refreshLive(), which compares playing states and tiles with the stored
 * ones and signals only the differences. data() reads these stored copies and not the controller,
 * so the rows agree with each other until the next rebuild.
 */
#include "InfoPanelModel.h"

#include "Orvanto/MediaValues.h"
#include "PlaybackCore/Media/MediaFormatting.h"

namespace orvanto::panels {

namespace {

// Spacing of the panel's stack: between blocks, under a section title, between rows.
constexpr int blockGap = 18;
constexpr int titleGap = 8;
constexpr int rowGap = 7;

// The keys are the names by which a view reads the nested lines of a stream card.
QVariantMap lineMap(const InfoLine& line) {
    return {{QStringLiteral("label"), line.label},
            {QStringLiteral("value"), line.value},
            {QStringLiteral("lineLimit"), line.lineLimit}};
}

} // namespace

InfoPanelModel::InfoPanelModel(QObject* parent) : QAbstractListModel(parent) {}

void InfoPanelModel::setController(PlayerController* controller) {
    if (controller_ == controller) {
        return;
    }
    if (controller_) {
        // Cuts all connections from the previous controller, which would otherwise go on
        // triggering rebuilds here. The pointer is a QPointer, so a controller that has been
        // destroyed reads as null and is skipped.
        disconnect(controller_, nullptr, this, nullptr);
    }
    controller_ = controller;
    if (controller_) {
        connect(controller_, &PlayerController::mediaChanged, this, &InfoPanelModel::rebuild);
        // Snapshots are kept away from rebuild(), because a model reset makes views discard their
        // rows and create them again.
        connect(controller_, &PlayerController::snapshotChanged, this,
                &InfoPanelModel::refreshLive);
        connect(controller_, &PlayerController::activeAudioChanged, this,
                &InfoPanelModel::refreshLive);
    }
    emit controllerChanged();
    // Also needed for a null controller: it then empties the list.
    rebuild();
}

QVariantList InfoPanelModel::tiles() const {
    QVariantList list;
    for (const HighlightTile& tile : tiles_) {
        list << QVariantMap{{QStringLiteral("symbol"), tile.symbol},
                            {QStringLiteral("title"), tile.title},
                            {QStringLiteral("caption"), tile.caption}};
    }
    return list;
}

// Everything is cleared and refilled between beginResetModel() and endResetModel(), so no view
// reads a half-built list. `cards_`, `cardStreams_`, `cardActive_` and `cardRow_` run in parallel:
// entry i of each belongs to the same card, so they must grow together.
void InfoPanelModel::rebuild() {
    beginResetModel();
    rows_.clear();
    cards_.clear();
    cardStreams_.clear();
    cardActive_.clear();
    cardRow_.clear();
    chapters_.clear();
    title_.clear();
    filePath_.clear();

    const std::optional<OpenedMedia>* media = controller_ ? &controller_->media() : nullptr;
    if (media != nullptr && media->has_value()) {
        const MediaInfo& info = (*media)->info;
        const std::optional<std::string> tagTitle = info.title();
        // An empty title tag counts as missing, and the file name takes its place.
        title_ = displayText(tagTitle && !tagTitle->empty() ? *tagTitle : info.fileName, 500);
        filePath_ = toQString(info.filePath);

        // The tiles above the list take the first block's place, when there are any.
        bool first = highlightTiles(controller_->activeVideo(), controller_->activeAudio(),
                                    controller_->snapshot().stats.isHardwareDecoding)
                         .empty();
        // Has a side effect: the first call uses up the zero gap, so it must be called once per
        // block. Without tiles the gaps run 0, 18, 18; with tiles the first block gets 18 as well.
        const auto blockSpace = [&first] {
            const int gap = first ? 0 : blockGap;
            first = false;
            return gap;
        };
        // Three lines under a title get gaps of 8, 7 and 7. The two -1 values mark a row that has
        // neither card nor chapter.
        const auto section = [&](const QString& title, const std::vector<InfoLine>& lines) {
            rows_.push_back({SectionTitle, blockSpace(), {title, {}, 1}, -1, -1});
            int gap = titleGap;
            for (const InfoLine& line : lines) {
                rows_.push_back({Line, gap, line, -1, -1});
                gap = rowGap;
            }
        };

        section(QStringLiteral("File"), fileLines(info));
        for (const StreamInfo& stream : info.streams) {
            if (!hasCard(stream)) {
                continue;
            }
            // Both indices are taken before the matching push_back, so they point at the entry
            // about to be added. With a "File" title and four lines, the rows 0 to 4 are filled
            // and the first card is row 5.
            cardRow_.push_back(static_cast<int>(rows_.size()));
            rows_.push_back({Stream, blockSpace(), {}, static_cast<int>(cards_.size()), -1});
            cards_.push_back(streamCard(stream));
            cardStreams_.push_back(stream);
            cardActive_.push_back(isPlaying(stream, **media, controller_->snapshot()));
        }
        if (!info.chapters.empty()) {
            rows_.push_back(
                {SectionTitle, blockSpace(), {QStringLiteral("Chapters"), {}, 1}, -1, -1});
            // Copied so that data() can look up a chapter without asking the controller.
            chapters_ = info.chapters;
            int gap = titleGap;
            for (std::size_t i = 0; i < chapters_.size(); ++i) {
                rows_.push_back({Chapter, gap, {}, -1, static_cast<int>(i)});
                gap = rowGap;
            }
        }
        const std::vector<MetadataTag> tags = listedTags(info);
        if (!tags.empty()) {
            std::vector<InfoLine> lines;
            for (const MetadataTag& tag : tags) {
                QString value = displayText(tag.value);
                // These lines are built without add(), so empty values have to be dropped here.
                if (!value.isEmpty()) {
                    lines.push_back({displayText(tag.key, 200), value, 1});
                }
            }
            section(QStringLiteral("Metadata"), lines);
        }
    }
    endResetModel();
    emit contentChanged();
    // rebuild() leaves `tiles_` alone; this call brings the tiles up to date and emits
    // tilesChanged() only if they differ. It runs after the reset because it may emit
    // dataChanged().
    refreshLive();
}

void InfoPanelModel::refreshLive() {
    // Stays empty without an open file, so the comparison at the end clears the old tiles.
    std::vector<HighlightTile> tiles;
    if (controller_ && controller_->hasMedia()) {
        tiles = highlightTiles(controller_->activeVideo(), controller_->activeAudio(),
                               controller_->snapshot().stats.isHardwareDecoding);
        for (std::size_t i = 0; i < cardStreams_.size(); ++i) {
            const bool active =
                isPlaying(cardStreams_[i], *controller_->media(), controller_->snapshot());
            if (active != cardActive_[i]) {
                // Stored before the signal, since a view reads the new value back through data()
                // while handling it. Naming the one role spares the view from refreshing the rest
                // of the card.
                cardActive_[i] = active;
                const QModelIndex at = index(cardRow_[i]);
                emit dataChanged(at, at, {IsActiveRole});
            }
        }
    }
    if (tiles != tiles_) {
        tiles_ = std::move(tiles);
        emit tilesChanged();
    }
}

int InfoPanelModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant InfoPanelModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // Null for rows of another kind. The roles below then answer with an empty or zero value, so a
    // delegate may ask a row for a role that does not apply to it.
    const StreamCardContent* card =
        row.card >= 0 ? &cards_[static_cast<std::size_t>(row.card)] : nullptr;
    const orvanto::Chapter* chapter =
        row.chapter >= 0 ? &chapters_[static_cast<std::size_t>(row.chapter)] : nullptr;
    switch (role) {
    case KindRole:
        return static_cast<int>(row.kind);
    case GapRole:
        return row.gap;
    case LabelRole:
        // Chapter titles are cleaned when a row is read, not during the rebuild, so a long chapter
        // list costs little until it is shown.
        return chapter ? displayText(chapter->title, 500) : row.line.label;
    case ValueRole:
        return row.line.value;
    case LineLimitRole:
        return row.line.lineLimit;
    case SymbolRole:
        return card ? card->symbol : QString();
    case HeadingRole:
        return card ? card->heading : QString();
    case IsActiveRole:
        // The index test must come first, as -1 would reach outside `cardActive_`.
        return row.card >= 0 && cardActive_[static_cast<std::size_t>(row.card)];
    case LinesRole: {
        QVariantList lines;
        if (card) {
            for (const InfoLine& line : card->lines) {
                lines << lineMap(line);
            }
        }
        return lines;
    }
    case StartRole:
        return chapter ? chapter->start : 0.0;
    case TimecodeRole:
        return chapter ? toQString(MediaFormatting::timecode(chapter->start, false)) : QString();
    case AccessibleNameRole:
        return chapter ? QStringLiteral("Chapter ") + displayText(chapter->title, 500) +
                             QStringLiteral(", at ") +
                             toQString(MediaFormatting::spokenDuration(chapter->start))
                       : QString();
    default:
        return {};
    }
}

// Delegates bind to these names, so renaming one here means changing the views too.
QHash<int, QByteArray> InfoPanelModel::roleNames() const {
    return {{KindRole, "kind"},           {GapRole, "gap"},
            {LabelRole, "label"},         {ValueRole, "value"},
            {LineLimitRole, "lineLimit"}, {SymbolRole, "symbol"},
            {HeadingRole, "heading"},     {IsActiveRole, "isActive"},
            {LinesRole, "lines"},         {StartRole, "start"},
            {TimecodeRole, "timecode"},   {AccessibleNameRole, "accessibleName"}};
}

} // namespace orvanto::panels
