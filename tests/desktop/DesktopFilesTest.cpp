// The desktop entry, AppStream file and icon agree with the program: the application id, the
// media types it opens; and the program says in one line that it needs a display.

#include "Window/desktop/ApplicationId.h"

#include "Orvanto/MediaTypes.h"

#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

QString sourceFile(const QString& relative) {
    return QStringLiteral(ORVANTO_SOURCE_DIR "/") + relative;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString desktopEntryPath() {
    return sourceFile(QStringLiteral("data/%1.desktop").arg(ApplicationId::name));
}

// The value of `key` in the desktop entry's main group.
QString desktopEntryValue(const QString& key) {
    for (const QByteArray& line : contents(desktopEntryPath()).split('\n')) {
        if (line.startsWith(key.toUtf8() + '=')) {
            return QString::fromUtf8(line.mid(key.size() + 1));
        }
    }
    return {};
}

TEST(DesktopFiles, AreNamedAndLinkedByTheApplicationId) {
    const QString id = QString::fromLatin1(ApplicationId::name);
    EXPECT_EQ(desktopEntryValue("Icon"), id);
    EXPECT_EQ(desktopEntryValue("Exec"), "orvanto %F");
    const QByteArray metainfo = contents(sourceFile("data/" + id + ".metainfo.xml"));
    EXPECT_TRUE(metainfo.contains("<id>" + id.toUtf8() + "</id>"));
    EXPECT_TRUE(metainfo.contains(">" + id.toUtf8() + ".desktop</launchable>"));
    // The window shows the same mark as the desktop.
    EXPECT_EQ(contents(sourceFile("src/Window/qml/images/logo.svg")),
              contents(sourceFile("data/icons/hicolor/scalable/apps/" + id + ".svg")));
}

TEST(DesktopFiles, OfferExactlyTheMediaTypesThePlayerOpens) {
    QSet<QString> listed;
    for (const QString& type : desktopEntryValue("MimeType").split(';', Qt::SkipEmptyParts)) {
        listed.insert(type);
    }
    ASSERT_FALSE(listed.isEmpty());

    // Every type the desktop knows for one of our extensions is offered, and nothing else.
    QSet<QString> opened;
    QMimeDatabase database;
    for (const QString& extension : MediaTypes::videoExtensions() + MediaTypes::audioExtensions()) {
        for (const QMimeType& type :
             database.mimeTypesForFileName(QStringLiteral("name.") + extension)) {
            if (type.name().startsWith(QLatin1String("text/"))) {
                continue; // ".ts" is also a translation source file
            }
            opened.insert(type.name());
            EXPECT_TRUE(listed.contains(type.name()))
                << extension.toStdString() << " is " << type.name().toStdString();
        }
    }
    for (const QString& type : listed) {
        EXPECT_TRUE(opened.contains(type)) << type.toStdString() << " has no extension we open";
    }
}

TEST(Program, WithoutADisplaySaysSoInOneLineAndEnds) {
    const QString program = qEnvironmentVariable("ORVANTO_BIN") + QStringLiteral("/orvanto");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray errors = process.readAllStandardError();
    EXPECT_TRUE(errors.endsWith('\n')) << errors.toStdString();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

} // namespace
} // namespace orvanto::test
