#pragma once
// Shows a file in the desktop's file manager: the file manager's bus service selects it in
// its folder (org.freedesktop.FileManager1.ShowItems); where that service is missing or
// fails, the folder is opened with the desktop's default handler instead. The path travels
// as a file URL, never through a shell. Main thread only.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace orvanto {

class FileManager : public QObject {
    Q_OBJECT

public:
    // Opens a folder (given as a file URL) when the file manager's service cannot.
    using FolderOpener = std::function<void(const QUrl& folder)>;

    // Falls back to QDesktopServices::openUrl.
    explicit FileManager(QObject* parent = nullptr);
    explicit FileManager(FolderOpener openFolder, QObject* parent = nullptr);

    // `path`: an absolute local path, or a file URL. Returns at once; the request is
    // answered asynchronously.
    Q_INVOKABLE void revealFile(const QString& path);

private:
    FolderOpener openFolder_;
};

} // namespace orvanto
