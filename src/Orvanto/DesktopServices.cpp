/*
 * Implements the platform services with Qt: modal file dialogs, the system clipboard, the beep and
 * screen-reader announcements. desktopServices() bundles one object of each together with a system
 * clock, and callers reach them through that bundle. The dialogs only return what the user chose;
 * they open or write no file themselves.
 */
#include "Orvanto/MediaTypes.h"
#include "Orvanto/PlatformServices.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>

namespace orvanto {
namespace {

class DesktopPanels final : public FilePanels {
public:
    QList<QUrl> chooseMediaFiles() override {
        QFileDialog dialog(nullptr, QStringLiteral("Choose videos or audio files to play"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Play"));
        dialog.setNameFilters(
            MediaTypes::nameFilters(QStringLiteral("Videos and audio"),
                                    MediaTypes::videoExtensions() + MediaTypes::audioExtensions()));
        // exec() blocks in a nested event loop until the dialog closes, so other main-thread
        // events still run meanwhile. Cancelling gives an empty list.
        if (dialog.exec() != QDialog::Accepted) {
            return {};
        }
        return dialog.selectedUrls();
    }

    std::optional<QUrl> chooseSubtitleFile(const QString& startFolder) override {
        QFileDialog dialog(nullptr, QStringLiteral("Choose a subtitle file (SRT, ASS, WebVTT…)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add Subtitles"));
        dialog.setNameFilters(
            MediaTypes::nameFilters(QStringLiteral("Subtitles"), MediaTypes::subtitleExtensions()));
        // With no start folder the dialog keeps its own default directory.
        if (!startFolder.isEmpty()) {
            dialog.setDirectory(startFolder);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedUrls().constFirst();
    }

    std::optional<QString> chooseFrameDestination(const QString& suggestedName) override {
        QFileDialog dialog(nullptr, QStringLiteral("Save Frame"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({QStringLiteral("PNG image (*.png)")});
        // Added when the typed name has no extension: "shot" comes back as "shot.png".
        dialog.setDefaultSuffix(QStringLiteral("png"));
        dialog.selectFile(suggestedName);
        // Cancelling and accepting without a file both read as nullopt, so constFirst() below
        // never meets an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().constFirst();
    }
};

class SystemClipboard final : public Clipboard {
public:
    void setPng(const QByteArray& png) override {
        // Allocated without a parent because setMimeData() hands ownership to the clipboard;
        // deleting it here would free it twice.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), png);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // QClipboard reports no failure; the copy took when the clipboard now reads it back.
    bool setText(const QString& text) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(text);
        return clipboard->text() == text;
    }
};

class SystemBeeper final : public Beeper {
public:
    void beep() override { QApplication::beep(); }
};

} // namespace

void AccessibleAnnouncer::announce(const QString& text) {
    // Without a live element, or while no assistive technology is using the accessibility
    // interface, the text is dropped, not kept for later.
    if (!element_ || !QAccessible::isActive()) {
        return;
    }
    // The element carries the text as its accessible name; the alert makes screen readers
    // speak it at once. Cleared first, so that the same text twice is two announcements.
    element_->setProperty("accessibleAnnouncement", QString());
    // Must be set before the alert is sent, since a screen reader may read the element's name as
    // soon as it is notified.
    element_->setProperty("accessibleAnnouncement", text);
    QAccessibleEvent event(element_.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

// Each call builds a new, independent set of services, with shared ownership passing to the
// caller.
PlatformServices desktopServices() {
    return PlatformServices{std::make_shared<DesktopPanels>(), std::make_shared<SystemClipboard>(),
                            std::make_shared<SystemBeeper>(),
                            std::make_shared<AccessibleAnnouncer>(),
                            std::make_shared<SystemClock>()};
}

} // namespace orvanto
