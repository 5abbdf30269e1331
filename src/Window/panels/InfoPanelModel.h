#pragma once
// The information panel's rows, built from the controller's open file and kept current with
// its snapshots: one flat list of section titles, labelled rows, stream cards and chapter
// rows, so that a view creates only the rows it shows (a file may carry a thousand chapters
// and dozens of streams). The highlight tiles and the header are properties of their own.
// While the panel is open, a new snapshot changes only the "Playing" state of the cards
// (dataChanged on those rows) and the tiles; a new file resets the list.
//
// Thread: main thread only.

#include "InfoContent.h"

#include "Orvanto/PlayerController.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqml.h>

#include <vector>

namespace orvanto::panels {

class InfoPanelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvanto::PlayerController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    // The file's title tag, else its file name; empty without a file.
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY contentChanged)
    // {symbol, title, caption} maps, in tile order.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)

public:
    // Values of the kind role.
    enum Kind { SectionTitle, Line, Stream, Chapter };
    Q_ENUM(Kind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        // Pixels of space above the row.
        GapRole,
        // Section titles, rows: the title or label and value; the row's line limit.
        LabelRole,
        ValueRole,
        LineLimitRole,
        // Stream cards: icon, heading, "Playing", and the rows as {label, value, lineLimit}.
        SymbolRole,
        HeadingRole,
        IsActiveRole,
        LinesRole,
        // Chapters: start in seconds, its clock text and the spoken label.
        StartRole,
        TimecodeRole,
        AccessibleNameRole,
    };

    explicit InfoPanelModel(QObject* parent = nullptr);

    PlayerController* controller() const { return controller_; }
    void setController(PlayerController* controller);
    QString title() const { return title_; }
    QString filePath() const { return filePath_; }
    QVariantList tiles() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void controllerChanged();
    void contentChanged();
    void tilesChanged();

private:
    struct Row {
        Kind kind = Line;
        int gap = 0;
        InfoLine line; // section title: label only
        int card = -1; // into cards_
        int chapter = -1;
    };

    void rebuild();
    void refreshLive();

    QPointer<PlayerController> controller_;
    QString title_;
    QString filePath_;
    std::vector<Row> rows_;
    std::vector<StreamCardContent> cards_;
    // Per card: the stream it describes and whether it is playing.
    std::vector<StreamInfo> cardStreams_;
    std::vector<bool> cardActive_;
    std::vector<int> cardRow_;
    std::vector<orvanto::Chapter> chapters_;
    std::vector<HighlightTile> tiles_;
};

} // namespace orvanto::panels
