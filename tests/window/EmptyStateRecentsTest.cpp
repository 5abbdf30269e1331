// The empty state's recent files: at most six rows in list order, the music icon for audio
// extensions in any case, the resume progress and its spoken percentage, and the list
// absent when there are no recents.

#include "WindowRig.h"

#include "PlaybackCore/Library/LibraryDocument.h"

#include <QColor>
#include <QFile>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvanto::test {
namespace {

QList<QQuickItem*> rowsOf(WindowRig& rig) {
    QList<QQuickItem*> rows;
    for (QQuickItem* item : rig.items(QStringLiteral("recentName"))) {
        if (item->isVisible()) {
            rows << item;
        }
    }
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return rows;
}

// Siblings inside the same row: the row is the nearest ancestor holding `name`.
QQuickItem* inRow(QQuickItem* nameItem, const QString& name) {
    for (QQuickItem* i = nameItem; i != nullptr; i = i->parentItem()) {
        for (QQuickItem* child : i->childItems()) {
            if (child->objectName() == name) {
                return child;
            }
            for (QQuickItem* grandchild : child->childItems()) {
                if (grandchild->objectName() == name) {
                    return grandchild;
                }
            }
        }
    }
    return nullptr;
}

TEST(EmptyStateRecents, ShowsSixRowsWithIconsProgressAndResumeTimes) {
    QTemporaryDir media;
    LibraryDocument document;
    const auto now = LibraryClock::now();
    // Ten recents, most recent first; the first four exist and carry resume points.
    const QStringList names = {"Holiday.mkv", "Song.MP3", "Talk.mp4", "Lecture.mp4", "e.mp4",
                               "f.mp4",       "g.mp4",    "h.mp4",    "i.mp4",       "j.mp4"};
    for (int i = 0; i < names.size(); ++i) {
        const QString path = media.filePath(names[i]);
        if (i < 4) {
            EXPECT_TRUE(QFile::copy(fixturePath(QStringLiteral("h264-aac.mp4")), path));
        }
        document.recents.push_back(RecentItem{path.toStdString(), names[i].toStdString(),
                                              std::nullopt, now - std::chrono::hours(30 * i)});
    }
    auto key = [&](int i) {
        return PlayerController::resumeKey(QUrl::fromLocalFile(media.filePath(names[i])));
    };
    document.resumePoints[key(0)] = ResumePoint{30, 40.0, now};    // 75 %
    document.resumePoints[key(1)] = ResumePoint{50, 40.0, now};    // beyond the end: 100 %
    document.resumePoints[key(2)] = ResumePoint{39.96, 40.0, now}; // 99.9 %: 99
    document.resumePoints[key(3)] = ResumePoint{12, std::nullopt, now};

    WindowRig rig({QByteArray::fromStdString(encodeLibraryDocument(document))});
    ASSERT_TRUE(waitUntil([&] { return rowsOf(rig).size() == 6; }, 10000))
        << rowsOf(rig).size() << " rows for " << rig.controller->recents().size() << " recents; "
        << rig.items(QStringLiteral("recentName")).size() << " names, list visible "
        << rig.item(QStringLiteral("recentsList"))->isVisible();
    QList<QQuickItem*> rows = rowsOf(rig);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i]->property("text").toString(), names[i]);
    }
    EXPECT_EQ(inRow(rows[1], QStringLiteral("recentIcon"))->property("name").toString(),
              QStringLiteral("music.note"));
    EXPECT_EQ(inRow(rows[0], QStringLiteral("recentIcon"))->property("name").toString(),
              QStringLiteral("film"));

    struct Expect {
        int row;
        bool bar;
        QString watched; // the bar's spoken name
        QString resumeAt;
    };
    for (const Expect& e : {Expect{0, true, "Watched 75 percent", "Resume at 0:30 · "},
                            Expect{1, true, "Watched 100 percent", "Resume at 0:50 · "},
                            Expect{2, true, "Watched 99 percent", "Resume at 0:39 · "},
                            Expect{3, false, "", "Resume at 0:12 · "}, Expect{4, false, "", ""}}) {
        SCOPED_TRACE(e.row);
        QQuickItem* bar = inRow(rows[e.row], QStringLiteral("recentProgress"));
        QQuickItem* subtitle = inRow(rows[e.row], QStringLiteral("recentSubtitle"));
        ASSERT_TRUE(bar && subtitle);
        EXPECT_TRUE(waitUntil([&] { return bar->isVisible() == e.bar; }, 10000));
        if (e.bar) {
            EXPECT_EQ(bar->property("watchedText").toString(), e.watched);
        }
        if (e.resumeAt.isEmpty()) {
            EXPECT_FALSE(subtitle->property("text").toString().contains("Resume"));
        } else {
            EXPECT_TRUE(waitUntil(
                [&] { return subtitle->property("text").toString().startsWith(e.resumeAt); },
                10000))
                << subtitle->property("text").toString().toStdString();
        }
    }
}

TEST(EmptyStateRecents, NoRecentsNoList) {
    WindowRig rig;
    QQuickItem* list = rig.item(QStringLiteral("recentsList"));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(rowsOf(rig).isEmpty());
}

TEST(EmptyStateRecents, MenuBarOpensItsMenusInTheAppearancesTextColour) {
    WindowRig rig;
    QQuickItem* bar = rig.item(QStringLiteral("emptyStateMenuBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(WindowRig::shown(bar));
    const struct {
        bool dark;
        QColor text;
    } appearances[] = {{false, QColor::fromRgbF(0, 0, 0, 0.85f)}, {true, QColor(Qt::white)}};
    for (const auto& appearance : appearances) {
        rig.desktop.set(DesktopSettings::Setting::darkAppearance, appearance.dark);
        const QColor text = bar->property("textColor").value<QColor>();
        EXPECT_NEAR(text.alphaF(), appearance.text.alphaF(), 0.01) << appearance.dark;
        EXPECT_EQ(text.rgb(), appearance.text.rgb()) << appearance.dark;
    }
    // A title opens its menu, whose commands work here as they do over the picture.
    QQuickItem* file = rig.item(QStringLiteral("menuTitleFile"));
    ASSERT_NE(file, nullptr);
    QTest::mouseClick(rig.window(), Qt::LeftButton, Qt::NoModifier,
                      file->mapToScene(QPointF(file->width() / 2, file->height() / 2)).toPoint());
    QObject* menu = file->property("menu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    QMetaObject::invokeMethod(menu, "close");

    // Gone with the empty state (the item may wait for deletion, out of sight).
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* gone = rig.item(QStringLiteral("emptyStateMenuBar"));
        return gone == nullptr || !WindowRig::shown(gone);
    }));
}

TEST(EmptyStateRecents, ReturnAsksForTheOpenPanel) {
    WindowRig rig;
    // The key only reaches the window once the window manager has activated it; on a loaded
    // machine that can come after the first key, so the key is repeated until it is answered.
    rig.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window(), 10000));
    for (int attempt = 0; attempt < 10 && rig.panels->mediaRequests == 0; ++attempt) {
        QTest::keyClick(rig.window(), Qt::Key_Return);
        waitUntil([&] { return rig.panels->mediaRequests > 0; }, 1000);
    }
    EXPECT_EQ(rig.panels->mediaRequests, 1);
}

} // namespace
} // namespace orvanto::test
