#pragma once
// The desktop facilities the controller uses, behind small interfaces so tests can answer
// them: open and save panels, the clipboard, the system beep and accessibility
// announcements. DesktopServices() gives the real ones (QFileDialog, QClipboard,
// QApplication::beep, an accessibility alert). Main thread only.

#include "Orvanto/Clock.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace orvanto {

class FilePanels {
public:
    virtual ~FilePanels() = default;
    // Media files to play (several may be chosen); empty when cancelled.
    virtual QList<QUrl> chooseMediaFiles() = 0;
    // One subtitle file; `startFolder` (may be empty) is where the panel opens.
    virtual std::optional<QUrl> chooseSubtitleFile(const QString& startFolder) = 0;
    // Where to save a PNG frame; `suggestedName` fills the name field.
    virtual std::optional<QString> chooseFrameDestination(const QString& suggestedName) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents with one PNG image ("image/png").
    virtual void setPng(const QByteArray& png) = 0;
    // Replaces the clipboard's contents with plain text; false when the clipboard refused it
    // (another client kept it, or no clipboard is reachable).
    virtual bool setText(const QString& text) = 0;
};

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

class Announcer {
public:
    virtual ~Announcer() = default;
    // Has a screen reader speak `text`.
    virtual void announce(const QString& text) = 0;
};

struct PlatformServices {
    std::shared_ptr<FilePanels> panels;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Beeper> beeper;
    std::shared_ptr<Announcer> announcer;
    std::shared_ptr<Clock> clock;
};

// The real facilities of the desktop.
PlatformServices desktopServices();

// Announcements as accessibility alert events on a status element the window provides
// (a hidden item with an accessible name); without one, announcing does nothing.
class AccessibleAnnouncer final : public Announcer {
public:
    void setStatusElement(QObject* element) { element_ = element; }
    void announce(const QString& text) override;

private:
    QPointer<QObject> element_;
};

} // namespace orvanto
