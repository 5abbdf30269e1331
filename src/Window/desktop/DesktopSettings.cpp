/*
 * Collects the desktop's settings into flags that notify only when a value really changes. Most
 * are written directly by set(), but the dark appearance has two inputs, a stated value and the
 * palette's, which updateAppearance stores together. An event filter on the application keeps the
 * palette input current even while a stated value overrides it. The source starts last in the
 * constructor, so it can call set() at once.
 */
#include "Window/desktop/DesktopSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace orvanto {
namespace {

// A palette is dark when its window colour is; without a GUI application there is none.
bool paletteIsDark() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    // Lightness runs from 0 to 255: a window colour of grey 32 counts as dark, grey 240 does not.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

DesktopSettings::DesktopSettings(QObject* parent) : DesktopSettings(nullptr, parent) {}

DesktopSettings::DesktopSettings(std::unique_ptr<Source> source, QObject* parent)
    : QObject(parent), paletteDark_(paletteIsDark()), source_(std::move(source)) {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    if (source_) {
        source_->start(*this);
    }
}

DesktopSettings::~DesktopSettings() {
    // The source may hold bus connections that call back into this object.
    source_.reset();
}

void DesktopSettings::set(Setting setting, bool on) {
    struct Row {
        bool DesktopSettings::*field;
        void (DesktopSettings::*changed)();
    };
    auto change = [this, on](Row row) {
        if (this->*row.field != on) {
            // The field is written before the signal goes out, so a slot that reads the property
            // sees the new value.
            this->*row.field = on;
            (this->*row.changed)();
        }
    };
    switch (setting) {
    case Setting::reduceMotion:
        change({&DesktopSettings::reduceMotion_, &DesktopSettings::reduceMotionChanged});
        break;
    case Setting::reduceTransparency:
        change(
            {&DesktopSettings::reduceTransparency_, &DesktopSettings::reduceTransparencyChanged});
        break;
    case Setting::increaseContrast:
        change({&DesktopSettings::increaseContrast_, &DesktopSettings::increaseContrastChanged});
        break;
    case Setting::screenReaderRunning:
        change(
            {&DesktopSettings::screenReaderRunning_, &DesktopSettings::screenReaderRunningChanged});
        break;
    case Setting::darkAppearance:
        updateAppearance(on, paletteDark_);
        break;
    }
}

void DesktopSettings::followPaletteAppearance() {
    updateAppearance(std::nullopt, paletteDark_);
}

void DesktopSettings::updateAppearance(std::optional<bool> stated, bool paletteDark) {
    const bool before = darkAppearance();
    statedDark_ = stated;
    paletteDark_ = paletteDark;
    // Compares the combined result, not the inputs: dropping a stated dark over a dark palette
    // stays silent, over a light one it notifies.
    if (darkAppearance() != before) {
        emit darkAppearanceChanged();
    }
}

bool DesktopSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange) {
        updateAppearance(statedDark_, paletteIsDark());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvanto
