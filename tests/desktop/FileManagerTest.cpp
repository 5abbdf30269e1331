// Revealing a file: the file manager's bus service selects it; where the service is missing
// or fails, the folder is opened instead.

#include "Window/desktop/FileManager.h"

#include "app/AppTestSupport.h"
#include "desktop/DesktopTestSupport.h"
#include "desktop/FakeBusService.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <memory>

namespace orvanto::test {
namespace {

// With `fails` the name is owned but the call gets an error; with `missing` nobody owns the name.
enum class Service { answers, fails, missing };

struct Reveal {
    // Folders the fallback opened.
    QList<QUrl> opened;
    std::unique_ptr<FakeBusService> service;
    // The callback reaches `opened` through `this`, so a Reveal must stay at one address. `opened`
    // is declared before the file manager and therefore outlives it.
    FileManager fileManager{[this](const QUrl& folder) {
        opened << folder;
    }};

    explicit Reveal(Service kind) {
        if (kind == Service::missing) {
            return;
        }
        service = std::make_unique<FakeBusService>(fileManagerName, fileManagerPath);
        if (kind == Service::answers) {
            // An empty list is still an answer and gives a successful reply without arguments.
            // Registering no handler is what produces the error for `fails`.
            service->handle("ShowItems", [](const QDBusMessage&) { return QVariantList(); });
        }
    }
};

TEST(FileManagerBus, ShowsTheFileOrFallsBackToItsFolder) {
    const QString path = QStringLiteral("/media/films/Summer #2 (50% off).mkv");
    // A space becomes %20, # becomes %23 and % becomes %25, while parentheses stay. Left bare, the
    // # would start a fragment and cut the file name short.
    const QString uri = QStringLiteral("file:///media/films/Summer%20%232%20(50%25%20off).mkv");
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/media/films"));
    struct Row {
        Service service;
        QString argument;
        bool fallsBack;
    };
    // A plain path and a file URL must both lead to the same URI on the bus.
    const Row rows[] = {
        {Service::answers, path, false},
        {Service::answers, QUrl::fromLocalFile(path).toString(), false},
        {Service::fails, path, true},
        {Service::missing, path, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.service));
        SCOPED_TRACE(row.argument.toStdString());
        Reveal reveal(row.service);
        reveal.fileManager.revealFile(row.argument);
        if (row.fallsBack) {
            ASSERT_TRUE(waitUntil([&] { return !reveal.opened.isEmpty(); }, 10000));
            EXPECT_EQ(reveal.opened, QList<QUrl>{folder});
        } else {
            ASSERT_TRUE(
                waitUntil([&] { return !reveal.service->calls("ShowItems").isEmpty(); }, 10000));
            // The fake records a call before its reply is sent, so a mistaken fallback could still
            // follow and needs time to show.
            letLateAnswersArrive(100);
            EXPECT_TRUE(reveal.opened.isEmpty());
        }
        if (reveal.service) {
            const auto calls = reveal.service->calls("ShowItems");
            // This holds for the `fails` row too, because refused calls are recorded as well.
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls[0].interface(), fileManagerName);
            EXPECT_EQ(calls[0].arguments().value(0).toStringList(), QStringList{uri});
            EXPECT_EQ(calls[0].arguments().value(1).toString(), QString());
        }
    }
}

TEST(NoSessionBus, FileManagerOpensTheFolderAtOnce) {
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    MessageRecorder messages;
    Reveal reveal(Service::missing);
    reveal.fileManager.revealFile(QStringLiteral("/media/films/a.mkv"));
    // Checked without waiting: with no bus there is no reply to wait for, so the folder must be
    // opened before revealFile returns.
    EXPECT_EQ(reveal.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/media/films"))});
    EXPECT_EQ(messages.messages(), QStringList());
}

} // namespace
} // namespace orvanto::test
