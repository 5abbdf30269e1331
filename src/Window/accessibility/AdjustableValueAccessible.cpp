/*
 * Presents a Qt Quick item that carries AdjustableValue to assistive technology as a slider
 * without children. Qt asks create for an interface; it answers only for items with the attached
 * object, and null leaves the others to other factories. Reads are answered from the item and its
 * attached values at the moment of the call, with nothing cached here. Value changes and
 * adjustments go the other way as signals of the attached object, so the owner's handlers, not
 * this class, change the value.
 */
#include "AdjustableValueAccessible.h"

#include "AdjustableValue.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace orvanto {
namespace {

// The `Accessible` attached object of Qt Quick is an object of a private class parented to
// the item; its public properties are read by name.
QObject* quickAccessibleOf(const QQuickItem* item) {
    // inherits() compares class names from the meta-object, so no private Qt header is needed. An
    // item on which Accessible was not used gives null, and text() then reports an empty name.
    for (QObject* child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached")) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

AdjustableValueAccessible::AdjustableValueAccessible(QQuickItem* item) : QAccessibleObject(item) {}

QAccessibleInterface* AdjustableValueAccessible::create(const QString& className, QObject* object) {
    Q_UNUSED(className);
    auto* item = qobject_cast<QQuickItem*>(object);
    // of() looks the attached object up without creating it, so asking for an interface does not
    // turn an ordinary item into an adjustable one.
    if (item == nullptr || AdjustableValue::of(item) == nullptr) {
        return nullptr;
    }
    return new AdjustableValueAccessible(item);
}

void AdjustableValueAccessible::installFactory() {
    // Each newly attached AdjustableValue calls this function; the initialiser of a local static
    // runs once, so the factory is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&AdjustableValueAccessible::create);
        return true;
    }();
    Q_UNUSED(installed);
}

QQuickItem* AdjustableValueAccessible::item() const {
    // The constructor takes only a QQuickItem, so the cast needs no type check. object() turns
    // null when the item is destroyed, and the inherited isValid() then reports false.
    return static_cast<QQuickItem*>(object());
}

AdjustableValue* AdjustableValueAccessible::value() const {
    return AdjustableValue::of(object());
}

QWindow* AdjustableValueAccessible::window() const {
    return item()->window();
}

QAccessibleInterface* AdjustableValueAccessible::parent() const {
    // The nearest ancestor that is an accessibility element, else the window: the same parent
    // Qt Quick's own elements report, so the tree reads the same both ways.
    for (QQuickItem* ancestor = item()->parentItem(); ancestor != nullptr;
         ancestor = ancestor->parentItem()) {
        if (ancestor == ancestor->window()->contentItem()) {
            break;
        }
        // Ancestors without an interface are stepped over: for a slider in a plain row in an
        // accessible group, the group is returned.
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(ancestor)) {
            return iface;
        }
    }
    return item()->window() != nullptr ? QAccessible::queryAccessibleInterface(item()->window())
                                       : nullptr;
}

QAccessibleInterface* AdjustableValueAccessible::child(int index) const {
    Q_UNUSED(index);
    return nullptr;
}

QAccessibleInterface* AdjustableValueAccessible::focusChild() const {
    return nullptr;
}

int AdjustableValueAccessible::childCount() const {
    return 0;
}

int AdjustableValueAccessible::indexOfChild(const QAccessibleInterface* child) const {
    Q_UNUSED(child);
    return -1;
}

QString AdjustableValueAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        if (const QObject* quick = quickAccessibleOf(item())) {
            return quick->property("name").toString();
        }
        return {};
    // Both roles give the words; the number travels separately through currentValue().
    case QAccessible::Description:
    case QAccessible::Value:
        return value() != nullptr ? value()->text() : QString();
    default:
        return {};
    }
}

QRect AdjustableValueAccessible::rect() const {
    const QQuickItem* quickItem = item();
    if (quickItem->window() == nullptr) {
        return {};
    }
    const QRectF scene =
        quickItem->mapRectToScene(QRectF(0, 0, quickItem->width(), quickItem->height()));
    // The position is rounded before it is mapped to the screen. An item of 200 by 20 at scene
    // position (10.4, 5.6), in a window whose content starts at (100, 50), gives the origin (110,
    // 56) and the size 200 by 20.
    const QPoint origin = quickItem->window()->mapToGlobal(scene.topLeft().toPoint());
    return {origin, scene.size().toSize()};
}

QAccessible::Role AdjustableValueAccessible::role() const {
    return QAccessible::Slider;
}

QAccessible::State AdjustableValueAccessible::state() const {
    const QQuickItem* quickItem = item();
    QAccessible::State state;
    state.focusable = true;
    state.focused = quickItem->hasActiveFocus();
    // Both isEnabled() and isVisible() take the ancestors into account, so disabling or hiding a
    // containing item shows here too.
    state.disabled = !quickItem->isEnabled();
    state.invisible = !quickItem->isVisible();
    state.offscreen = state.invisible;
    return state;
}

void* AdjustableValueAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The casts matter because each base class sits at its own address within the object;
    // returning plain this as void* would give the caller a pointer to the wrong part.
    switch (type) {
    case QAccessible::ValueInterface:
        return static_cast<QAccessibleValueInterface*>(this);
    case QAccessible::ActionInterface:
        return static_cast<QAccessibleActionInterface*>(this);
    default:
        return nullptr;
    }
}

QVariant AdjustableValueAccessible::currentValue() const {
    return value() != nullptr ? value()->current() : 0.0;
}

void AdjustableValueAccessible::setCurrentValue(const QVariant& requested) {
    if (AdjustableValue* v = value()) {
        // std::clamp requires an upper bound not below the lower one, hence the inner max. With a
        // range of 0 to 120 a request for 150 is sent on as 120; with a minimum of 0 and a maximum
        // of -1 the request becomes 0.
        emit v->setRequested(
            std::clamp(requested.toDouble(), v->minimum(), std::max(v->minimum(), v->maximum())));
    }
}

QVariant AdjustableValueAccessible::maximumValue() const {
    return value() != nullptr ? value()->maximum() : 0.0;
}

QVariant AdjustableValueAccessible::minimumValue() const {
    return value() != nullptr ? value()->minimum() : 0.0;
}

QVariant AdjustableValueAccessible::minimumStepSize() const {
    return value() != nullptr ? value()->step() : 0.0;
}

QStringList AdjustableValueAccessible::actionNames() const {
    return {increaseAction(), decreaseAction(), setFocusAction()};
}

void AdjustableValueAccessible::doAction(const QString& actionName) {
    AdjustableValue* v = value();
    if (v == nullptr) {
        return;
    }
    // Names outside the three that actionNames() offers match no branch and have no effect.
    if (actionName == increaseAction()) {
        emit v->increment();
    } else if (actionName == decreaseAction()) {
        emit v->decrement();
    } else if (actionName == setFocusAction()) {
        item()->forceActiveFocus(Qt::OtherFocusReason);
    }
}

QStringList AdjustableValueAccessible::keyBindingsForAction(const QString& actionName) const {
    Q_UNUSED(actionName);
    return {};
}

} // namespace orvanto
