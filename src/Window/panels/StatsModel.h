#pragma once
// The statistics overlay's table rows, kept current with the controller's snapshots: a
// snapshot updates the values of the rows in place (dataChanged), and rows whose condition
// starts or stops holding are inserted or removed, so the view never re-creates the rest.
// Exists only while the overlay is shown: the overlay's loader makes it, so a hidden overlay
// costs nothing per snapshot.
//
// Thread: main thread only.

#include "StatsContent.h"

#include "Orvanto/PlayerController.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqml.h>

#include <vector>

namespace orvanto::panels {

class StatsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvanto::PlayerController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    // The input bit-rate history, bits per second, oldest first.
    Q_PROPERTY(QList<qreal> history READ history NOTIFY historyChanged)
    // The current input bit rate as text ("4.5 Mb/s").
    Q_PROPERTY(QString inputBitRate READ inputBitRate NOTIFY historyChanged)
    // The longest label among the rows shown, for the label column's width.
    Q_PROPERTY(QString longestLabel READ longestLabel NOTIFY longestLabelChanged)
    // Follows the controller's snapshots only while true (the overlay is on screen); made
    // true again, it catches up at once.
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole };

    explicit StatsModel(QObject* parent = nullptr);

    PlayerController* controller() const { return controller_; }
    void setController(PlayerController* controller);
    QList<qreal> history() const { return history_; }
    QString inputBitRate() const { return inputBitRate_; }
    QString longestLabel() const { return longestLabel_; }
    bool live() const { return live_; }
    void setLive(bool live);

    // Shows these values; the controller's next snapshot replaces them.
    void show(const PlaybackSnapshot& snapshot, const std::optional<VideoDetails>& video);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void controllerChanged();
    void historyChanged();
    void longestLabelChanged();
    void liveChanged();

private:
    void refresh();
    void apply(std::vector<StatsLine> next);

    QPointer<PlayerController> controller_;
    std::vector<StatsLine> rows_;
    QList<qreal> history_;
    QString inputBitRate_;
    QString longestLabel_;
    bool live_ = true;
};

} // namespace orvanto::panels
