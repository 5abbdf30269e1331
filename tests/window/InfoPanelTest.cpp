// The information panel in the real window on generated files: which tiles, sections, rows
// and cards it shows, the "Playing" badges as selections change, Copy Info, chapter seeking,
// and a file with a thousand chapters and fifty streams.

#include "WindowRig.h"

#include "panels/InfoPanelModel.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

using panels::InfoPanelModel;

// The panel's rows as text, one entry per row: "# Title" for a section title, "label: value"
// for a fact, "[Heading]" (with " Playing" while active) then "  label: value" per card row,
// and "timecode title" for a chapter.
QStringList panelText(const QAbstractItemModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex i = model.index(r, 0);
        const auto role = [&](int role) {
            return model.data(i, role);
        };
        switch (role(InfoPanelModel::KindRole).toInt()) {
        case InfoPanelModel::SectionTitle:
            out << "# " + role(InfoPanelModel::LabelRole).toString();
            break;
        case InfoPanelModel::Line:
            out << role(InfoPanelModel::LabelRole).toString() + ": " +
                       role(InfoPanelModel::ValueRole).toString();
            break;
        case InfoPanelModel::Stream:
            out << "[" + role(InfoPanelModel::HeadingRole).toString() + "]" +
                       (role(InfoPanelModel::IsActiveRole).toBool() ? " Playing" : "");
            for (const QVariant& line : role(InfoPanelModel::LinesRole).toList()) {
                const QVariantMap map = line.toMap();
                out << "  " + map["label"].toString() + ": " + map["value"].toString();
            }
            break;
        case InfoPanelModel::Chapter:
            out << role(InfoPanelModel::TimecodeRole).toString() + " " +
                       role(InfoPanelModel::LabelRole).toString();
            break;
        }
    }
    return out;
}

QStringList tileSymbols(const InfoPanelModel& model) {
    QStringList out;
    for (const QVariant& tile : model.tiles()) {
        out << tile.toMap()["symbol"].toString();
    }
    return out;
}

class InfoPanel : public ::testing::Test {
protected:
    // Opens `name`, shows the panel in a window of `size` and returns its model once its list
    // is drawn.
    InfoPanelModel* openWithPanel(const QString& name, QSize size = QSize(1100, 680)) {
        if (!rig.openAndWait({fixtureUrl(name)}) || !rig.controller->hasMedia()) {
            ADD_FAILURE() << name.toStdString() << " did not open";
            return nullptr;
        }
        rig.autoHide();
        // Room for the panel: the window fits itself to the small test pictures.
        rig.window()->resize(size);
        rig.controller->setInfoVisible(true);
        InfoPanelModel* model = nullptr;
        const QString path = QString::fromStdString(rig.controller->media()->info.filePath);
        waitUntil([&] {
            model = liveModel();
            return model != nullptr && model->filePath() == path &&
                   rig.item(QStringLiteral("infoList")) != nullptr &&
                   !rig.items(QStringLiteral("infoSectionTitle")).isEmpty();
        });
        EXPECT_NE(model, nullptr) << "the information panel did not appear";
        // In place: slid in from the right edge and fully opaque.
        EXPECT_TRUE(waitUntil([&] {
            const QList<QQuickItem*> holders = rig.items(QStringLiteral("infoSlot"));
            QQuickItem* slot = holders.size() == 1 ? holders.first() : nullptr;
            return slot != nullptr && slot->opacity() == 1 &&
                   slot->x() + slot->width() + 14 == slot->parentItem()->width();
        }));
        model = liveModel();
        return model;
    }

    // The model of the panel on screen; a hidden panel waits for deletion out of the item
    // tree, and its model must not be taken for the live one.
    InfoPanelModel* liveModel() {
        // Opening a file may replace the whole stage; the replaced one waits for deletion in
        // the item tree, so only a single panel counts.
        const QList<QQuickItem*> panels = rig.items(QStringLiteral("infoPanel"));
        return panels.size() == 1
                   ? panels.first()->findChild<InfoPanelModel*>(QStringLiteral("infoModel"))
                   : nullptr;
    }

    QStringList text() {
        InfoPanelModel* model = liveModel();
        return model ? panelText(*model) : QStringList();
    }

    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(rig.window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Scrolls the list so that model row `row` is at its top.
    void scrollTo(int row) {
        QQuickItem* list = rig.item(QStringLiteral("infoList"));
        ASSERT_NE(list, nullptr);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row),
                                  Q_ARG(int, 0 /* ListView.Beginning */));
        spin(50);
    }

    // Closed before the window goes: a panel left open is deleted later, after the
    // application, and its texts would then reach for fonts that are gone.
    void TearDown() override {
        rig.controller->setInfoVisible(false);
        waitUntil([&] { return rig.items(QStringLiteral("infoPanel")).isEmpty(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    WindowRig rig;
};

TEST_F(InfoPanel, TilesSectionsAndCardsFollowTheFile) {
    const QString rect = "rectangle.on.rectangle", rate = "film.stack", cpu = "cpu",
                  audio = "hifispeaker.2";
    struct Case {
        const char* file;
        QStringList tiles;
        QStringList present; // rows that must be there
        QStringList absent;  // rows (or row prefixes) that must not
    };
    const Case cases[] = {
        // Tags other than the title and MP4 brands are listed; the streams in use play.
        {"h264-aac.mp4",
         {rect, rate, cpu, audio},
         {"# File", "Container: QuickTime / MOV", "[Video · Stream 0] Playing",
          "[Audio · Stream 1] Playing", "  Language: English", "# Metadata",
          "artist: Orvanto Fixtures", "encoder: Lavf59.27.100"},
         {"# Chapters", "title:", "major_brand:", "minor_version:", "compatible_brands:"}},
        // Cover art: no picture, frame-rate or decoder tile, but a card that never plays.
        {"mp3-cover.mp3",
         {audio},
         {"[Audio · Stream 0] Playing", "[Video · Stream 1]", "  Title: Album cover"},
         {"[Video · Stream 1] Playing"}},
        // Only brand tags: no Metadata section. The anamorphic picture shows its ratio.
        {"anamorphic-720x576.mp4",
         {rect, rate, cpu, audio},
         {"  Resolution: 720 × 576 (SAR 1.422)", "  Display size: 1024 × 576"},
         {"# Metadata", "# Chapters"}},
        // A code the locale cannot name stays as stored; a known one is named.
        {"languages.ts",
         {rect, rate, cpu, audio},
         {"  Language: xyz", "  Language: French", "  Language: English"},
         {"  Language: XYZ"}},
        {"chapters.mkv", {rect, rate, cpu, audio}, {"# Chapters"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        InfoPanelModel* model = openWithPanel(c.file);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(tileSymbols(*model).join(','), c.tiles.join(','));
        EXPECT_TRUE(waitUntil(
            [&] { return rig.items(QStringLiteral("highlightTile")).size() == c.tiles.size(); }));
        const QStringList rows = text();
        for (const QString& row : c.present) {
            EXPECT_TRUE(rows.contains(row)) << row.toStdString() << "\nin:\n"
                                            << rows.join('\n').toStdString();
        }
        for (const QString& row : c.absent) {
            for (const QString& shown : rows) {
                EXPECT_FALSE(shown.startsWith(row)) << shown.toStdString();
            }
        }
        // The header names the file: its title tag, else its file name.
        auto* title = rig.item(QStringLiteral("infoTitle"));
        ASSERT_NE(title, nullptr);
        const QString expected =
            rig.controller->media()->info.title().has_value()
                ? QString::fromStdString(*rig.controller->media()->info.title())
                : QString(c.file);
        EXPECT_EQ(title->property("text").toString(), expected);
        // Hidden, the panel and its model are gone.
        rig.controller->setInfoVisible(false);
        EXPECT_TRUE(waitUntil([&] { return liveModel() == nullptr; }));
    }
}

TEST_F(InfoPanel, AFileWithoutKnownSizeOrDurationListsOnlyContainerAndLocation) {
    InfoPanelModel* model = openWithPanel("h264-elementary.h264");
    ASSERT_NE(model, nullptr);
    const QStringList rows = panelText(*model);
    const qsizetype file = rows.indexOf("# File");
    ASSERT_GE(file, 0);
    QStringList fileRows;
    for (qsizetype i = file + 1; i < rows.size() && !rows[i].startsWith('['); ++i) {
        fileRows << rows[i].section(':', 0, 0);
    }
    // The elementary stream has a size; the duration and bit rate are unknown.
    EXPECT_TRUE(fileRows.contains("Container"));
    EXPECT_TRUE(fileRows.contains("Location"));
    EXPECT_FALSE(fileRows.contains("Duration")) << fileRows.join(',').toStdString();
}

TEST_F(InfoPanel, PlayingBadgesFollowTheSubtitleAndAudioSelection) {
    ASSERT_NE(openWithPanel("subs-srt-ass-vtt.mkv"), nullptr);
    rig.controller->selectEmbeddedSubtitles(4);
    ASSERT_TRUE(waitUntil([&] { return text().contains("[Subtitle · Stream 4] Playing"); }))
        << text().join('\n').toStdString();
    EXPECT_FALSE(text().contains("[Subtitle · Stream 2] Playing"));
    EXPECT_TRUE(text().contains("  Type: Text"));
    EXPECT_TRUE(text().contains("  Flags: Forced"));

    // An external file makes no embedded card active; the badges on screen follow.
    rig.panels->subtitleAnswer = fixtureUrl("subs.srt");
    rig.controller->presentSubtitlePanel();
    ASSERT_TRUE(waitUntil(
        [&] { return rig.controller->snapshot().subtitle.is(SubtitleSelection::Kind::external); }));
    EXPECT_TRUE(waitUntil([&] {
        for (const QString& row : text()) {
            if (row.startsWith("[Subtitle") && row.endsWith("Playing")) {
                return false;
            }
        }
        return true;
    }));
    // Counted where the list shows them: rows it keeps ready beyond its edges are not in sight.
    QQuickItem* list = rig.item(QStringLiteral("infoList"));
    ASSERT_NE(list, nullptr);
    const QRectF inSight = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    int badges = 0;
    for (QQuickItem* badge : rig.items(QStringLiteral("playingBadge"))) {
        const QRectF at = badge->mapRectToScene(QRectF(0, 0, badge->width(), badge->height()));
        badges += badge->isVisible() && inSight.intersects(at) ? 1 : 0;
    }
    // The video and the audio card, where they are on screen; never a subtitle card.
    EXPECT_LE(badges, 2);
}

TEST_F(InfoPanel, TheAudioCardPlayingFollowsTheAudioTrack) {
    ASSERT_NE(openWithPanel("two-audio-second-default.mkv"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return text().contains("[Audio · Stream 2] Playing"); }));
    rig.controller->selectAudio(1);
    EXPECT_TRUE(waitUntil([&] {
        return text().contains("[Audio · Stream 1] Playing") &&
               text().contains("[Audio · Stream 2]");
    })) << text().join('\n').toStdString();
    // The audio tile describes the track now playing.
    InfoPanelModel* model = liveModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->tiles().last().toMap()["title"].toString(), "AAC");
    EXPECT_EQ(model->tiles().last().toMap()["caption"].toString(), "48 kHz · stereo");
}

TEST_F(InfoPanel, CopyInfoPutsTheReportOnTheClipboardThenSaysSo) {
    ASSERT_NE(openWithPanel("h264-aac.mp4"), nullptr);
    QGuiApplication::clipboard()->clear();
    click(rig.item(QStringLiteral("copyInfoButton")));
    ASSERT_TRUE(waitUntil([&] { return rig.controller->toast().has_value(); }));
    EXPECT_EQ(rig.controller->toast()->text, "Information copied");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString(rig.controller->media()->info.reportText()));
}

TEST_F(InfoPanel, ClickingAChapterSeeksToItsStart) {
    InfoPanelModel* model = openWithPanel("chapters.mkv");
    ASSERT_NE(model, nullptr);
    const auto& chapters = rig.controller->media()->info.chapters;
    ASSERT_GE(chapters.size(), 2u);
    int firstChapterRow = -1;
    for (int r = 0; r < model->rowCount() && firstChapterRow < 0; ++r) {
        if (model->data(model->index(r), InfoPanelModel::KindRole).toInt() ==
            InfoPanelModel::Chapter) {
            firstChapterRow = r;
        }
    }
    ASSERT_GE(firstChapterRow, 0);
    EXPECT_EQ(model->data(model->index(firstChapterRow + 1), InfoPanelModel::AccessibleNameRole)
                  .toString()
                  .toStdString()
                  .rfind("Chapter " + chapters[1].title + ", at ", 0),
              0u);

    scrollTo(firstChapterRow);
    QQuickItem* second = nullptr;
    // A row in sight: the list also keeps rows ready beyond its edges, where a click would
    // land on whatever lies under them.
    QQuickItem* list = rig.item(QStringLiteral("infoList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        const QRectF inSight = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        for (QQuickItem* row : rig.items(QStringLiteral("chapterRow"))) {
            const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
            if (row->property("title").toString() == QString::fromStdString(chapters[1].title) &&
                row->isVisible() && inSight.contains(centre)) {
                second = row;
                return true;
            }
        }
        return false;
    }));
    QSignalSpy seeks(rig.controller.get(), &PlayerController::seeked);
    click(second);
    ASSERT_TRUE(waitUntil([&] { return !seeks.isEmpty(); }));
    EXPECT_NEAR(seeks.first().first().toDouble(), chapters[1].start, 1e-6);
}

// 1,000 chapters and 50 streams: the list makes only the rows in sight, long and odd tag
// values are cut to one line, and the end of the list is reachable.
TEST_F(InfoPanel, ACrowdedFileMakesOnlyTheRowsInSight) {
    InfoPanelModel* model = openWithPanel("many-chapters-streams.mkv");
    ASSERT_NE(model, nullptr);
    const QStringList rows = panelText(*model);
    int cards = 0;
    int chapters = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        const int kind = model->data(model->index(r), InfoPanelModel::KindRole).toInt();
        cards += kind == InfoPanelModel::Stream ? 1 : 0;
        chapters += kind == InfoPanelModel::Chapter ? 1 : 0;
    }
    EXPECT_EQ(cards, 50);
    EXPECT_EQ(chapters, 1000);
    EXPECT_TRUE(rows.contains("  Title: التعليق الصوتي 1"));
    EXPECT_TRUE(rows.contains("  Language: xyz"));
    EXPECT_TRUE(rows.contains("16:39 Chapter 334"));

    const auto made = [&] {
        return rig.items(QStringLiteral("streamCard")).size() +
               rig.items(QStringLiteral("chapterRow")).size();
    };
    EXPECT_LT(made(), 60);

    scrollTo(model->rowCount() - 1);
    QQuickItem* description = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem* row : rig.items(QStringLiteral("infoRow"))) {
            if (row->property("label").toString().toLower() == "description") {
                description = row;
            }
        }
        return description != nullptr;
    }));
    EXPECT_LT(made(), 60);
    // The 100 KB value: held cut short, drawn on one line within the row.
    EXPECT_LE(description->property("value").toString().size(), 2001);
    auto* value = description->findChild<QQuickItem*>(QStringLiteral("infoRowValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_LE(value->property("contentWidth").toReal(), value->width() + 1);
    EXPECT_LT(value->height(), 30);
    // Control characters read as spaces.
    for (const QString& row : rows) {
        if (row.startsWith("comment: ", Qt::CaseInsensitive)) {
            EXPECT_EQ(row.mid(9), "Bell  and tab  inside");
        }
    }
}

// In a window too short for the whole panel the list opens at its top, tiles first, although
// the tiles settle only after the rows are laid out.
TEST_F(InfoPanel, AShortPanelOpensAtTheTopOfItsList) {
    ASSERT_NE(openWithPanel("many-chapters-streams.mkv", QSize(480, 380)), nullptr);
    QQuickItem* list = rig.item(QStringLiteral("infoList"));
    ASSERT_NE(list, nullptr);
    spin(100);
    EXPECT_LT(list->height(), 200) << "the panel had room for its tiles after all";
    EXPECT_NEAR(list->property("contentY").toReal(), list->property("originY").toReal(), 0.5);
    const QList<QQuickItem*> tiles = rig.items(QStringLiteral("highlightTile"));
    ASSERT_FALSE(tiles.isEmpty());
    EXPECT_GE(tiles.first()->mapToItem(list, QPointF(0, 0)).y(), 0);
}

} // namespace
} // namespace orvanto::test
