#include "AdjustableValue.h"

#include "AdjustableValueAccessible.h"

#include <QAccessible>
#include <QQuickItem>

#include <cmath>

namespace orvanto {

AdjustableValue::AdjustableValue(QObject* attachee) : QObject(attachee) {}

AdjustableValue* AdjustableValue::qmlAttachedProperties(QObject* object) {
    // Before the first item with these properties is asked for its interface.
    AdjustableValueAccessible::installFactory();
    return new AdjustableValue(object);
}

AdjustableValue* AdjustableValue::of(QObject* object) {
    return qobject_cast<AdjustableValue*>(
        qmlAttachedPropertiesObject<AdjustableValue>(object, false));
}

QQuickItem* AdjustableValue::item() const {
    return qobject_cast<QQuickItem*>(parent());
}

void AdjustableValue::setMinimum(double value) {
    if (minimum_ != value) {
        minimum_ = value;
        emit rangeChanged();
    }
}

void AdjustableValue::setMaximum(double value) {
    if (maximum_ != value) {
        maximum_ = value;
        emit rangeChanged();
    }
}

void AdjustableValue::setStep(double value) {
    if (step_ != value) {
        step_ = value;
        emit rangeChanged();
    }
}

void AdjustableValue::setQuietBelow(double value) {
    if (quietBelow_ != value) {
        quietBelow_ = value;
        emit rangeChanged();
    }
}

void AdjustableValue::setText(const QString& value) {
    if (text_ != value) {
        text_ = value;
        emit textChanged();
    }
}

void AdjustableValue::setCurrent(double value) {
    if (current_ == value) {
        return;
    }
    const double change = std::abs(value - current_);
    current_ = value;
    emit currentChanged();
    // The steady run of the value is read on demand, never pushed: a screen reader hears a
    // change only when it is a jump of the focused control (an adjustment, a seek).
    QQuickItem* owner = item();
    if (owner != nullptr && owner->hasActiveFocus() && change >= quietBelow_ &&
        QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(owner, value);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace orvanto
