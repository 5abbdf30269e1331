/*
 * Builds two secondary windows on demand from QML resources and keeps them in guarded pointers.
 * Each show call reuses its pointer or has make() load the file, then passes the result to
 * present(), which ignores null. A failed load therefore shows nothing and leaves the pointer
 * null, so the next request tries again.
 */
#include "Window/ActionsWindows.h"

#include "Window/Actions.h"

#include "PlaybackCore/Foundation/FFmpegSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace orvanto {
namespace {
Q_LOGGING_CATEGORY(sideWindowsLog, "orvanto.window.side")
}

SideWindows::SideWindows(QObject* parent) : QObject(parent) {}

// The windows are created without a parent, so they are deleted here. A guarded pointer whose
// window is already gone reads null, and deleting null does nothing.
SideWindows::~SideWindows() {
    delete settings_.data();
    delete shortcuts_.data();
}

QString SideWindows::version() const {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

QString SideWindows::ffmpegVersions() const {
    return QString::fromStdString(FFmpegRuntime::versionSummary());
}

void SideWindows::showSettings() {
    if (!settings_) {
        settings_ = make("SettingsWindow.qml");
    }
    present(settings_);
}

void SideWindows::showShortcuts() {
    if (!shortcuts_) {
        shortcuts_ = make("ShortcutsWindow.qml");
    }
    present(shortcuts_);
}

QWindow* SideWindows::make(const char* file) {
    // Finds an engine only when this object was itself created by QML; an instance constructed
    // directly in C++ gets null here.
    QQmlEngine* engine = qmlEngine(this);
    if (!engine) {
        qCWarning(sideWindowsLog) << "no QML engine to make" << file;
        return nullptr;
    }
    // The module's files sit at its root, or in its qml folder in older builds.
    QString path = QStringLiteral(":/qt/qml/Orvanto/Window/") + QLatin1String(file);
    if (!QFile::exists(path)) {
        path = QStringLiteral(":/qt/qml/Orvanto/Window/qml/") + QLatin1String(file);
    }
    // The path begins with ":/", so the prefix turns it into a "qrc:/qt/qml/..." URL.
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc") + path));
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("preferences"), QVariant::fromValue(preferences_.data())},
         {QStringLiteral("actions"), QVariant::fromValue(actions_.data())},
         {QStringLiteral("about"), QVariant::fromValue(this)}});
    auto* window = qobject_cast<QWindow*>(object);
    // Covers both a component that failed to load, where object is null, and a root that is not a
    // window, which must be deleted here.
    if (!window) {
        qCWarning(sideWindowsLog) << "cannot make" << file << component.errorString();
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}

void SideWindows::present(QWindow* window) {
    if (!window) {
        return;
    }
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace orvanto
