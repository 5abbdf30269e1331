/*
 * Answers whether a focused object should keep its key presses, by testing its class, then its
 * parent items, then how it got focus.
 */
#include "FocusKeeper.h"

#include <QObject>
#include <QQuickItem>
#include <QVariant>

namespace orvanto {

bool focusKeepsKeys(const QObject* focusObject) {
    if (focusObject == nullptr) {
        return false;
    }
    // Matching by class name avoids needing the headers of Qt Quick's private text classes.
    if (focusObject->inherits("QQuickTextInput") || focusObject->inherits("QQuickTextEdit")) {
        return true;
    }
    // Popups, menus and dialogs draw their content inside a popup item.
    for (const QQuickItem* item = qobject_cast<const QQuickItem*>(focusObject); item != nullptr;
         item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem")) {
            return true;
        }
    }
    // Items without this property give an invalid variant and fall through to false.
    const QVariant reason = focusObject->property("focusReason");
    if (reason.isValid()) {
        const int value = reason.toInt();
        return value == Qt::TabFocusReason || value == Qt::BacktabFocusReason;
    }
    return false;
}

} // namespace orvanto
