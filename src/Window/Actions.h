#pragma once
// The player's commands: one table of rows (title, shortcut, enabled and checked conditions,
// the controller call) that feeds the window's menu bar, the stage's right-click menu and the
// keyboard shortcuts. Each row's shortcut is registered once, on the player window, as a
// QShortcut, so it works whether a menu is open or not and no key is claimed twice. Titles,
// enabled and checked states are re-evaluated whenever a controller property they read
// changes. The audio and subtitle track items shared by the Audio menu and the control bar's
// tracks menu are built here too (trackItems). Main thread only.

#include "Orvanto/PlayerController.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>

namespace orvanto {

class Actions;
class ShortcutBinding;

// One row of the table as QML and tests see it.
class Command : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands come from the action table.")
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The shortcut in the platform's own notation ("Ctrl+O"); empty when there is none.
    Q_PROPERTY(QString shortcut READ shortcutText CONSTANT)
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY changed)
    Q_PROPERTY(bool checkable READ isCheckable CONSTANT)
    Q_PROPERTY(bool checked READ isChecked NOTIFY changed)

public:
    Command(Actions* table, int id);

    int id() const { return id_; }
    QString title() const { return title_; }
    QString shortcutText() const;
    bool isEnabled() const { return enabled_; }
    bool isCheckable() const;
    bool isChecked() const { return checked_; }

    // Runs the row's action when the command is enabled; a disabled command does nothing.
    Q_INVOKABLE void trigger();

signals:
    void changed();

private:
    friend class Actions;
    // Re-reads title, enabled and checked; notifies when one of them changed.
    void refresh();

    Actions* table_;
    int id_;
    QString title_;
    bool enabled_ = false;
    bool checked_ = false;
};

// Made once by the player window (QML): `controller` set once, `window` the player window
// whose shortcuts it registers. Quit, Settings and Keyboard Shortcuts are signals the window
// answers.
class Actions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvanto::PlayerController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    // The window presenter (toggleFullScreen, toggleFloating, resizeVideo, fitVideoToScreen,
    // isFloating); may be null.
    Q_PROPERTY(QObject* presenter READ presenter WRITE setPresenter NOTIFY presenterChanged)
    // The window the shortcuts belong to; null: no shortcuts.
    Q_PROPERTY(QWindow* window READ window WRITE attach NOTIFY windowChanged)
    // The audio and subtitle items, see TrackItemKind; each a map with kind, text, checked,
    // enabled and toolTip.
    Q_PROPERTY(QVariantList trackItems READ trackItems NOTIFY trackItemsChanged)
    // Whether a subtitle (embedded or external) is selected.
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY trackItemsChanged)

public:
    // Rows, in menu order. Submenu rows (OpenRecent, Speed, Chapters) have a title and an
    // enabled condition; their items are built by the menus from the controller's lists.
    enum Id {
        Open,
        OpenRecent,
        AddSubtitleFile,
        CloseVideo,
        CopyFrame,
        SaveFrame,
        PlayPause,
        JumpBack,
        JumpForward,
        PreviousFrame,
        NextFrame,
        Speed,
        Faster,
        Slower,
        NormalSpeed,
        Chapters,
        PreviousItem,
        NextItem,
        VolumeUp,
        VolumeDown,
        Mute,
        ShowInformation,
        ShowStatistics,
        ActualSize,
        DoubleSize,
        FitToScreen,
        FloatOnTop,
        KeyboardShortcuts,
        Settings,
        Quit,
        IdCount
    };
    Q_ENUM(Id)

    enum TrackItemKind {
        // A section title ("Audio", "Subtitles"); not interactive.
        SectionHeader,
        // "No Audio"; not interactive.
        NoAudio,
        AudioTrack,
        SubtitlesOff,
        SubtitleTrack,
        // The external subtitle file in use: always checked, choosing it does nothing.
        ExternalSubtitle,
        AddSubtitleFileItem
    };
    Q_ENUM(TrackItemKind)

    explicit Actions(QObject* parent = nullptr);
    ~Actions() override;

    PlayerController* controller() const { return controller_; }
    // Once; the controller must outlive the table.
    void setController(PlayerController* controller);
    QObject* presenter() const { return presenter_; }
    void setPresenter(QObject* presenter);
    QWindow* window() const { return window_; }

    Q_INVOKABLE orvanto::Command* command(int id) const;
    // The row's shortcut; empty when it has none.
    static QKeySequence shortcut(Id id);
    // Registers every row's shortcut on `window` (the player window), replacing the ones on
    // a previous window. Disabled rows keep their key but do not act.
    Q_INVOKABLE void attach(QWindow* window);
    // The keys registered on the window, one per row that has one.
    QList<QKeySequence> registeredShortcuts() const;

    // The keyboard shortcut list: maps with "keys" and "action", in display order, the menu
    // keys written in the platform's notation.
    Q_INVOKABLE QVariantList shortcutRows() const;

    QVariantList trackItems() const { return trackItems_; }
    bool hasSubtitle() const;
    // Chooses the track item at `row` of trackItems, as a menu click does.
    Q_INVOKABLE void chooseTrackItem(int row);
    // The skip interval the commands and buttons use: the preference raised to at least 1.
    Q_INVOKABLE int skipSeconds() const;

signals:
    void trackItemsChanged();
    void controllerChanged();
    void presenterChanged();
    void windowChanged();
    // Commands the window carries out.
    void quitRequested();
    void settingsRequested();
    void shortcutsRequested();

private slots:
    void refresh();

private:
    void refreshTrackItems();

    QPointer<PlayerController> controller_;
    QPointer<QObject> presenter_;
    QPointer<QWindow> window_;
    std::array<Command*, IdCount> commands_{};
    std::array<QPointer<ShortcutBinding>, IdCount> shortcuts_{};
    QVariantList trackItems_;
};

} // namespace orvanto
