/*
 * Resolves the given path to a local file URL, derives its parent folder, and sends one ShowItems
 * call over the session bus. The folder is worked out first because both fallbacks need it: at
 * once without a bus, or later from the reply callback.
 */
#include "Window/desktop/FileManager.h"

#include "Window/desktop/DesktopBus.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace orvanto {
namespace {

constexpr char fileManagerService[] = "org.freedesktop.FileManager1";
constexpr char fileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr char fileManagerInterface[] = "org.freedesktop.FileManager1";

QUrl fileUrl(const QString& path) {
    if (path.startsWith(QLatin1String("file:"))) {
        return QUrl::fromLocalFile(QUrl(path).toLocalFile());
    }
    // A plain path is not parsed as a URL, so a '#' or '%' in a file name stays part of the name.
    return QUrl::fromLocalFile(path);
}

} // namespace

FileManager::FileManager(QObject* parent)
    : FileManager([](const QUrl& folder) { QDesktopServices::openUrl(folder); }, parent) {}

FileManager::FileManager(FolderOpener openFolder, QObject* parent)
    : QObject(parent), openFolder_(std::move(openFolder)) {}

void FileManager::revealFile(const QString& path) {
    const QUrl file = fileUrl(path);
    if (file.toLocalFile().isEmpty()) {
        return;
    }
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
    const auto bus = DesktopBus::session();
    if (!bus) {
        openFolder_(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, fileManagerPath,
                                                       fileManagerInterface, "ShowItems");
    call << QStringList{QString::fromUtf8(file.toEncoded())} << QString();
    // The folder is captured by value, since revealFile has returned by the time the reply
    // arrives.
    DesktopBus::callAsync(*bus, call, this, [this, folder](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage) {
            openFolder_(folder);
        }
    });
}

} // namespace orvanto
