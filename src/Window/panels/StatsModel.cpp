/*
 * Pulls the current snapshot from the controller whenever it signals a change, and turns it into
 * the smallest set of list-model notifications. Control runs from refresh to show, which has
 * statsLines build the wanted rows and apply merge them into the rows on display; show then
 * updates the bit-rate history and text. Changing the controller or going live also ends in
 * refresh, so the view need not wait for the next signal.
 */
#include "StatsModel.h"

#include "Orvanto/MediaValues.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include <algorithm>

namespace orvanto::panels {

namespace {

// Position in the table; a label missing from statsLabels gets the list's size and so sorts after
// every known one.
int orderOf(const QString& label) {
    const std::vector<QString>& labels = statsLabels();
    return static_cast<int>(std::find(labels.begin(), labels.end(), label) - labels.begin());
}

} // namespace

StatsModel::StatsModel(QObject* parent) : QAbstractListModel(parent) {}

void StatsModel::setController(PlayerController* controller) {
    if (controller_ == controller) {
        return;
    }
    // Drops all connections from the old controller; otherwise its signals would keep triggering
    // refreshes that read the new one.
    if (controller_) {
        disconnect(controller_, nullptr, this, nullptr);
    }
    controller_ = controller;
    if (controller_) {
        connect(controller_, &PlayerController::snapshotChanged, this, &StatsModel::refresh);
        connect(controller_, &PlayerController::activeVideoChanged, this, &StatsModel::refresh);
    }
    emit controllerChanged();
    refresh();
}

void StatsModel::setLive(bool live) {
    if (live_ == live) {
        return;
    }
    live_ = live;
    emit liveChanged();
    // Needed when turning live, since signals that arrived meanwhile were ignored. When turning
    // off, refresh returns at once and the last rows stay.
    refresh();
}

void StatsModel::refresh() {
    if (!live_) {
        return;
    }
    // Also reached after the controller was destroyed, as QPointer then reads null. Default values
    // replace the old ones instead of leaving them standing.
    if (!controller_) {
        show(PlaybackSnapshot{}, std::nullopt);
        return;
    }
    const std::optional<StreamInfo> video = controller_->activeVideo();
    show(controller_->snapshot(), video ? video->video : std::nullopt);
}

void StatsModel::show(const PlaybackSnapshot& snapshot, const std::optional<VideoDetails>& video) {
    apply(statsLines(snapshot, video));

    QList<qreal> history;
    history.reserve(static_cast<qsizetype>(snapshot.stats.inputBitRateHistory.size()));
    for (std::int64_t sample : snapshot.stats.inputBitRateHistory) {
        history << static_cast<qreal>(sample);
    }
    const QString rateText = toQString(MediaFormatting::bitRate(snapshot.stats.inputBitRate));
    // Both properties share one signal, so a change in either must emit it.
    if (history != history_ || rateText != inputBitRate_) {
        history_ = std::move(history);
        inputBitRate_ = rateText;
        emit historyChanged();
    }
}

// Both lists follow the table's order, so one merge pass finds the rows to keep, insert and
// remove.
void StatsModel::apply(std::vector<StatsLine> next) {
    // i walks the shown rows and j the wanted ones. With Video, Audio shown and Resolution, Audio
    // wanted, Video is removed, Resolution is inserted at row 0, and Audio is kept untouched.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < rows_.size() || j < next.size()) {
        const int row = static_cast<int>(i);
        if (i < rows_.size() && j < next.size() && rows_[i].label == next[j].label) {
            if (rows_[i].value != next[j].value) {
                rows_[i].value = std::move(next[j].value);
                emit dataChanged(index(row), index(row), {ValueRole});
            }
            ++i;
            ++j;
        } else if (j < next.size() &&
                   (i == rows_.size() || orderOf(next[j].label) < orderOf(rows_[i].label))) {
            // The begin and end calls must enclose the change to rows_, with the row numbers as
            // they are at that moment, or views lose track of the model.
            beginInsertRows({}, row, row);
            rows_.insert(rows_.begin() + row, std::move(next[j]));
            endInsertRows();
            ++i;
            ++j;
        } else {
            // i stays put: after the erase it already points at the following row.
            beginRemoveRows({}, row, row);
            rows_.erase(rows_.begin() + row);
            endRemoveRows();
        }
    }

    // Compares character counts, not drawn widths; on a tie the earlier row wins.
    QString longest;
    for (const StatsLine& line : rows_) {
        if (line.label.size() > longest.size()) {
            longest = line.label;
        }
    }
    if (longest != longestLabel_) {
        longestLabel_ = longest;
        emit longestLabelChanged();
    }
}

int StatsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows themselves have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant StatsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const StatsLine& line = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case LabelRole:
        return line.label;
    case ValueRole:
        return line.value;
    default:
        return {};
    }
}

QHash<int, QByteArray> StatsModel::roleNames() const {
    return {{LabelRole, "label"}, {ValueRole, "value"}};
}

} // namespace orvanto::panels
