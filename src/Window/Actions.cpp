/*
 * Holds a static table of command rows and turns it into live command objects and key bindings. A
 * menu click or a matched key ends in Command::trigger(), which re-evaluates the row's conditions
 * and then runs its lambda against the controller, the presenter or a signal of the table. Change
 * signals from the controller and presenter flow the other way, through Actions::refresh() into
 * the cached title, enabled and checked state of the commands. The numeric row id links
 * everything: it indexes the table, the command array and the binding array, so table order and
 * enum order must agree. Conditions and actions dereference the controller, so nothing evaluates
 * them before one is set.
 */
#include "Window/Actions.h"

#include "Orvanto/PlayerController.h"
#include "Orvanto/Preferences.h"

#include <QGuiApplication>
#include <QShortcutEvent>
#include <QVariantMap>
#include <private/qguiapplication_p.h>
#include <private/qshortcutmap_p.h>

#include <algorithm>
#include <optional>

namespace orvanto {
namespace {

// Menu volume steps; the arrow keys of the key router use 0.05.
constexpr double menuVolumeStep = 0.1;

using Id = Actions::Id;

// One command: what it reads and what it calls. Empty conditions: always enabled, never
// checked (and not checkable); an empty action does nothing (submenu rows).
struct Row {
    // Must equal the row's position in the table, because row() looks rows up by index and not by
    // this field.
    Id id;
    const char* title;
    QKeySequence key;
    // When set, replaces `title` at each refresh; it can only follow values whose change signals
    // lead to Actions::refresh().
    std::function<QString(const Actions&)> dynamicTitle;
    std::function<bool(const Actions&)> enabled;
    // Being set is what makes a command checkable, so the function's presence matters as well as
    // its result.
    std::function<bool(const Actions&)> checked;
    std::function<void(Actions&)> action;
};

// Precondition: the controller is set. Command::trigger() and Command::refresh() both return early
// without one, so the table's lambdas can use this reference unchecked.
PlayerController& player(const Actions& a) {
    return *a.controller();
}

// Calls the presenter by method name, since it is known here only as a QObject. The name must
// match an invokable method or slot without parameters; with no presenter the call is skipped.
void callPresenter(const Actions& a, const char* method) {
    if (QObject* presenter = a.presenter()) {
        QMetaObject::invokeMethod(presenter, method);
    }
}

// Q_ARG passes the type along with the value, so the presenter needs an invokable resizeVideo that
// takes a double. A scale of 1 stands for actual size, 2 for double size.
void resizeVideo(const Actions& a, double scale) {
    if (QObject* presenter = a.presenter()) {
        QMetaObject::invokeMethod(presenter, "resizeVideo", Q_ARG(double, scale));
    }
}

bool hasMedia(const Actions& a) {
    return player(a).hasMedia();
}
// Narrower than hasMedia(): the frame and size commands use it, so they stay disabled while media
// is open without an active video.
bool hasVideo(const Actions& a) {
    return player(a).activeVideo().has_value();
}

// The table. Option/Control combinations of the original key scheme get free combinations
// here: Ctrl+Alt with arrows is the desktop's workspace switching, and Ctrl+Alt+T opens a
// terminal on common desktops.
const std::vector<Row>& rows() {
    // Built on first use and kept for the life of the process, so references handed out by row()
    // stay valid. A new row has to go at the same position as its enumerator in Actions::Id.
    static const std::vector<Row> table{
        {Id::Open,
         "Open…",
         QKeySequence(Qt::CTRL | Qt::Key_O),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).presentOpenPanel();
         }},
        {Id::OpenRecent,
         "Open Recent",
         {},
         {},
         [](const Actions& a) { return !player(a).recents().empty(); },
         {},
         {}},
        {Id::AddSubtitleFile,
         "Add Subtitle File…",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O),
         {},
         hasMedia,
         {},
         [](Actions& a) {
             player(a).presentSubtitlePanel();
         }},
        {Id::CloseVideo,
         "Close Video",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W),
         {},
         [](const Actions& a) { return hasMedia(a) || player(a).openingName().has_value(); },
         {},
         [](Actions& a) {
             // The condition also accepts an opening name, so the command is available while a
             // file is still being opened and no media is there yet.
             player(a).closeMedia();
         }},
        {Id::CopyFrame,
         "Copy Frame",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
         {},
         hasVideo,
         {},
         [](Actions& a) {
             player(a).copyFrame();
         }},
        {Id::SaveFrame,
         "Save Frame As…",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
         {},
         hasVideo,
         {},
         [](Actions& a) {
             player(a).saveFrame();
         }},
        {Id::PlayPause,
         "Play",
         QKeySequence(Qt::CTRL | Qt::Key_Return),
         [](const Actions& a) {
             // Phases other than playing give "Play", paused and ended ones included. The fixed
             // title above is not shown, because the dynamic one takes precedence.
             return player(a).snapshot().phase.is(PlaybackPhase::Kind::playing)
                        ? QStringLiteral("Pause")
                        : QStringLiteral("Play");
         },
         hasMedia,
         {},
         [](Actions& a) {
             player(a).togglePlayPause();
         }},
        {Id::JumpBack,
         "Jump Back",
         QKeySequence(Qt::CTRL | Qt::Key_Left),
         {},
         {},
         {},
         [](Actions& a) {
             // The interval is read at the moment of the jump, so a changed preference applies at
             // once without a refresh. With a preference of 0, skipSeconds() gives 1 and this
             // skips by -1.
             player(a).skip(-a.skipSeconds());
         }},
        {Id::JumpForward,
         "Jump Forward",
         QKeySequence(Qt::CTRL | Qt::Key_Right),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).skip(a.skipSeconds());
         }},
        {Id::PreviousFrame,
         "Previous Frame",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).stepFrame(false);
         }},
        {Id::NextFrame,
         "Next Frame",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).stepFrame(true);
         }},
        {Id::Speed, "Speed", {}, {}, {}, {}, {}},
        {Id::Faster,
         "Faster",
         QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).changeRate(true);
         }},
        {Id::Slower,
         "Slower",
         QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).changeRate(false);
         }},
        {Id::NormalSpeed,
         "Normal Speed",
         QKeySequence(Qt::CTRL | Qt::Key_Backslash),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).setRate(1.0f);
         }},
        {Id::Chapters,
         "Chapters",
         {},
         {},
         [](const Actions& a) { return hasMedia(a) && !player(a).media()->info.chapters.empty(); },
         {},
         {}},
        {Id::PreviousItem,
         "Previous Item",
         QKeySequence(Qt::CTRL | Qt::Key_PageUp),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).previous();
         }},
        {Id::NextItem,
         "Next Item",
         QKeySequence(Qt::CTRL | Qt::Key_PageDown),
         {},
         [](const Actions& a) { return player(a).hasNext(); },
         {},
         [](Actions& a) {
             // Enabled follows hasNext(), kept current by hasNextChanged; the previous-item row
             // has no such condition and calls previous() whenever it is triggered.
             player(a).playNext();
         }},
        {Id::VolumeUp,
         "Volume Up",
         QKeySequence(Qt::CTRL | Qt::Key_Up),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).changeVolume(menuVolumeStep);
         }},
        {Id::VolumeDown,
         "Volume Down",
         QKeySequence(Qt::CTRL | Qt::Key_Down),
         {},
         {},
         {},
         [](Actions& a) {
             player(a).changeVolume(-menuVolumeStep);
         }},
        {Id::Mute,
         "Mute",
         QKeySequence(Qt::CTRL | Qt::Key_M),
         {},
         {},
         [](const Actions& a) { return player(a).isMuted(); },
         [](Actions& a) {
             // Reads the current state and sets its opposite. The check mark is not touched here:
             // it follows when isMutedChanged leads to a refresh.
             player(a).setMuted(!player(a).isMuted());
         }},
        {Id::ShowInformation,
         "Show Information",
         QKeySequence(Qt::CTRL | Qt::Key_I),
         {},
         hasMedia,
         [](const Actions& a) { return player(a).isInfoVisible(); },
         [](Actions& a) {
             player(a).setInfoVisible(!player(a).isInfoVisible());
         }},
        {Id::ShowStatistics,
         "Show Statistics",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I),
         {},
         hasMedia,
         [](const Actions& a) { return player(a).isStatsVisible(); },
         [](Actions& a) {
             player(a).setStatsVisible(!player(a).isStatsVisible());
         }},
        {Id::ActualSize,
         "Actual Size",
         QKeySequence(Qt::CTRL | Qt::Key_1),
         {},
         hasVideo,
         {},
         [](Actions& a) {
             resizeVideo(a, 1);
         }},
        {Id::DoubleSize,
         "Double Size",
         QKeySequence(Qt::CTRL | Qt::Key_2),
         {},
         hasVideo,
         {},
         [](Actions& a) {
             resizeVideo(a, 2);
         }},
        {Id::FitToScreen,
         "Fit to Screen",
         QKeySequence(Qt::CTRL | Qt::Key_3),
         {},
         hasVideo,
         {},
         [](Actions& a) {
             callPresenter(a, "fitVideoToScreen");
         }},
        {Id::FloatOnTop,
         "Float on Top",
         QKeySequence(Qt::CTRL | Qt::Key_T),
         {},
         {},
         [](const Actions& a) {
             // A missing presenter gives false, and so does one without an isFloating property,
             // since property() then returns an invalid QVariant whose toBool() is false.
             return a.presenter() && a.presenter()->property("isFloating").toBool();
         },
         [](Actions& a) {
             callPresenter(a, "toggleFloating");
         }},
        {Id::KeyboardShortcuts,
         "Keyboard Shortcuts",
         QKeySequence(Qt::CTRL | Qt::Key_Question),
         {},
         {},
         {},
         [](Actions& a) {
             // Like the other rows this runs through Command::trigger(), so the signal is sent
             // only once a controller is set, although the lambda itself doesn't use it.
             emit a.shortcutsRequested();
         }},
        {Id::Settings,
         "Settings…",
         QKeySequence(Qt::CTRL | Qt::Key_Comma),
         {},
         {},
         {},
         [](Actions& a) {
             emit a.settingsRequested();
         }},
        {Id::Quit,
         "Quit",
         QKeySequence(Qt::CTRL | Qt::Key_Q),
         {},
         {},
         {},
         [](Actions& a) {
             emit a.quitRequested();
         }},
    };
    return table;
}

// Plain index lookup: id 7 gives the eighth row, JumpBack. An id outside the table makes at()
// throw, so callers pass real ids, not IdCount.
const Row& row(int id) {
    return rows().at(static_cast<std::size_t>(id));
}

// An empty sequence gives an empty string, which is how rows without a key, such as Speed, report
// that they have none.
QString native(const QKeySequence& key) {
    return key.toString(QKeySequence::NativeText);
}

} // namespace

// One row's key in the application's shortcut map. It matches while its window has the
// keyboard focus, popups of that window (menus) included, since Qt Quick draws them inside
// it. (QShortcut on a QWindow never matches in a QApplication: the widgets' context matcher
// only knows widgets.)
class ShortcutBinding : public QObject {
public:
    // The command is the QObject parent, so a binding can't outlive the command it triggers. The
    // map returns an id that has to be kept: both the repeat setting and the later removal need
    // it.
    ShortcutBinding(Command* command, QWindow* window, const QKeySequence& key, bool autoRepeat)
        : QObject(command), command_(command), window_(window), key_(key) {
        QShortcutMap& map = QGuiApplicationPrivate::instance()->shortcutMap;
        id_ = map.addShortcut(this, key, Qt::WindowShortcut, &ShortcutBinding::matches);
        // With repeat off, holding Ctrl+M toggles mute once instead of flipping it for as long as
        // the key is down.
        map.setShortcutAutoRepeat(autoRepeat, id_, this);
    }
    ~ShortcutBinding() override {
        // The application object may already be gone at shutdown, and the shortcut map with it;
        // then there is nothing to remove from.
        if (auto* app = QGuiApplicationPrivate::instance()) {
            app->shortcutMap.removeShortcut(id_, this);
        }
    }
    const QKeySequence& key() const { return key_; }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut) {
            // The event counts as handled even when trigger() does nothing, so the key of a
            // disabled command is still consumed.
            command_->trigger();
            return true;
        }
        return QObject::event(event);
    }

private:
    static bool matches(QObject* owner, Qt::ShortcutContext) {
        // The map hands back the owner passed to addShortcut(), which is a ShortcutBinding here,
        // so the static cast holds. The window pointer is tested first because it becomes null
        // when the window is destroyed, and focusWindow() is null when no window has focus;
        // without the test, null would equal null and match.
        auto* binding = static_cast<ShortcutBinding*>(owner);
        return binding->window_ && binding->window_ == QGuiApplication::focusWindow();
    }

    Command* command_;
    QPointer<QWindow> window_;
    QKeySequence key_;
    int id_ = 0;
};

// --- Command -------------------------------------------------------------------------------------

Command::Command(Actions* table, int id) : QObject(table), table_(table), id_(id) {
    // Catches a table whose order has drifted from the enum, in builds with assertions on. The
    // title stays empty and the command disabled until the first refresh with a controller.
    Q_ASSERT(row(id).id == id);
}

QString Command::shortcutText() const {
    return native(row(id_).key);
}

bool Command::isCheckable() const {
    return static_cast<bool>(row(id_).checked);
}

void Command::trigger() {
    if (!table_->controller()) {
        return;
    }
    // Brings enabled_ up to date before it is tested, so the decision rests on the controller's
    // state now and not on the last change signal. Key bindings stay registered for disabled
    // commands, which makes this the place where they are stopped.
    refresh();
    if (enabled_ && row(id_).action) {
        row(id_).action(*table_);
    }
}

void Command::refresh() {
    if (!table_->controller()) {
        return;
    }
    const Row& r = row(id_);
    QString title = r.dynamicTitle ? r.dynamicTitle(*table_) : QString::fromUtf8(r.title);
    // An absent condition means enabled, whereas an absent check function means unchecked; the two
    // defaults are opposite.
    const bool enabled = !r.enabled || r.enabled(*table_);
    const bool checked = r.checked && r.checked(*table_);
    // One signal serves title, enabled and checked, so it is sent only when at least one differs.
    // This keeps frequent snapshot changes from making menus re-read unchanged values.
    if (title == title_ && enabled == enabled_ && checked == checked_) {
        return;
    }
    // Stored before the signal goes out, so that handlers read the new values.
    title_ = std::move(title);
    enabled_ = enabled;
    checked_ = checked;
    emit changed();
}

// --- Actions -------------------------------------------------------------------------------------

Actions::Actions(QObject* parent) : QObject(parent) {
    for (int id = 0; id < IdCount; ++id) {
        // Parented to this object, which deletes them. The array is filled completely here, so
        // refresh() and command() need no null checks on its entries.
        commands_[static_cast<std::size_t>(id)] = new Command(this, id);
    }
}

void Actions::setController(PlayerController* controller) {
    // A second controller is ignored while the first exists, so no connections to an earlier one
    // ever have to be undone.
    if (controller_ || !controller) {
        return;
    }
    controller_ = controller;
    // Every property a title, condition or track item reads.
    for (auto signal :
         {&PlayerController::mediaChanged, &PlayerController::snapshotChanged,
          &PlayerController::openingNameChanged, &PlayerController::activeVideoChanged,
          &PlayerController::hasNextChanged, &PlayerController::recentsChanged,
          &PlayerController::isMutedChanged, &PlayerController::isInfoVisibleChanged,
          &PlayerController::isStatsVisibleChanged}) {
        // The list must cover whatever the table's functions read. A row that reads a further
        // property needs its change signal added, or its menu state stays stale until some other
        // signal arrives.
        connect(controller_, signal, this, &Actions::refresh);
    }
    // Fills titles and states before controllerChanged is sent, so listeners find them ready.
    refresh();
    emit controllerChanged();
}

void Actions::setPresenter(QObject* presenter) {
    if (presenter_ == presenter) {
        return;
    }
    if (presenter_) {
        // Otherwise the former presenter would keep triggering refreshes after it has been
        // replaced.
        disconnect(presenter_, nullptr, this, nullptr);
    }
    presenter_ = presenter;
    // The signal is optional. It is looked up first because the string-based connect would only
    // print a warning at run time for a presenter that lacks it.
    if (presenter_ && presenter_->metaObject()->indexOfSignal("isFloatingChanged()") >= 0) {
        connect(presenter_, SIGNAL(isFloatingChanged()), this, SLOT(refresh()));
    }
    refresh();
    emit presenterChanged();
}

Actions::~Actions() {
    // Removes the bindings from the shortcut map while the commands still exist; the commands
    // follow later as QObject children. Entries without a binding are null, and deleting null does
    // nothing.
    for (auto& shortcut : shortcuts_) {
        delete shortcut.data();
    }
}

Command* Actions::command(int id) const {
    if (id < 0 || id >= IdCount) {
        return nullptr;
    }
    return commands_[static_cast<std::size_t>(id)];
}

QKeySequence Actions::shortcut(Id id) {
    return row(id).key;
}

QList<QKeySequence> Actions::registeredShortcuts() const {
    QList<QKeySequence> keys;
    // Rows without a key or without an action leave a null entry, as do all rows while no window
    // is attached; those are skipped.
    for (const auto& binding : shortcuts_) {
        if (binding) {
            keys.append(binding->key());
        }
    }
    return keys;
}

void Actions::attach(QWindow* window) {
    if (window_ == window) {
        return;
    }
    window_ = window;
    // The old bindings go first, so a key is not registered for two windows at once. With a null
    // window the method ends with none registered.
    for (auto& shortcut : shortcuts_) {
        delete shortcut.data();
        shortcut.clear();
    }
    emit windowChanged();
    if (!window) {
        return;
    }
    for (const Row& r : rows()) {
        if (r.key.isEmpty() || !r.action) {
            continue;
        }
        // Keys held down repeat only where repeating makes sense (jumps, frames, volume).
        const bool repeats = r.id == Id::JumpBack || r.id == Id::JumpForward ||
                             r.id == Id::PreviousFrame || r.id == Id::NextFrame ||
                             r.id == Id::VolumeUp || r.id == Id::VolumeDown;
        shortcuts_[static_cast<std::size_t>(r.id)] =
            new ShortcutBinding(command(r.id), window, r.key, repeats);
    }
}

int Actions::skipSeconds() const {
    // Preferences of 0 or -5 both become 1, while 10 stays 10. This keeps a jump from standing
    // still or going the wrong way.
    return static_cast<int>(std::max<qint64>(Pref::integer(Pref::skipInterval), 1));
}

void Actions::refresh() {
    if (!controller_) {
        return;
    }
    // Commands come first, then the track items; each part sends its own signal, and only if it
    // changed.
    for (Command* c : commands_) {
        c->refresh();
    }
    refreshTrackItems();
}

QVariantList Actions::shortcutRows() const {
    // Menu keys are read from the command table, so this list follows a changed shortcut. The
    // plain keys below are fixed text and have to be edited by hand when the key router changes.
    const auto key = [](Id id) {
        return native(shortcut(id));
    };
    const auto shifted = [](Qt::Key k) {
        return native(QKeySequence(Qt::SHIFT | k));
    };
    // Plain keys are written as the key router reads them; menu keys in the platform's
    // notation, as the menus show them.
    const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("Space or K"), QStringLiteral("Play / Pause")},
        {QStringLiteral("← / →  or  J / L"), QStringLiteral("Jump back / forward")},
        {shifted(Qt::Key_Left) + " / " + shifted(Qt::Key_Right), QStringLiteral("Jump one minute")},
        {QStringLiteral(", / ."), QStringLiteral("Previous / next frame")},
        {QStringLiteral("↑ / ↓"), QStringLiteral("Volume up / down")},
        {QStringLiteral("M"), QStringLiteral("Mute")},
        {QStringLiteral("[ / ]"), QStringLiteral("Slower / faster")},
        {QStringLiteral("F or double-click"), QStringLiteral("Full screen")},
        {QStringLiteral("Esc"), QStringLiteral("Leave full screen")},
        {"I  ·  " + key(Id::ShowInformation), QStringLiteral("Show information")},
        {"S  ·  " + key(Id::ShowStatistics), QStringLiteral("Show statistics")},
        {key(Id::Open), QStringLiteral("Open")},
        {key(Id::AddSubtitleFile), QStringLiteral("Add subtitle file")},
        {key(Id::CopyFrame), QStringLiteral("Copy frame")},
        {key(Id::SaveFrame), QStringLiteral("Save frame")},
        {key(Id::ActualSize) + " / " + key(Id::DoubleSize) + " / " + key(Id::FitToScreen),
         QStringLiteral("Actual size / double / fit to screen")},
        {key(Id::NextItem) + " / " + key(Id::PreviousItem), QStringLiteral("Next / previous item")},
    };
    QVariantList list;
    for (const auto& [keys, action] : table) {
        // Wrapped in maps because QML can read named entries of a QVariantMap but not a std::pair.
        list.append(
            QVariantMap{{QStringLiteral("keys"), keys}, {QStringLiteral("action"), action}});
    }
    return list;
}

} // namespace orvanto
