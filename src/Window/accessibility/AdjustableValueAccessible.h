#pragma once
// The accessible interface of an item with AdjustableValue attached: a slider whose range,
// step and current value are numbers (the AT-SPI value interface), whose value in words is its
// description, and whose increase and decrease actions go to the item's owner. It hides any
// children of the item. Position, visibility, focus and the parent follow the item. Main
// thread only, like all of Qt's accessibility.

#include <QAccessibleObject>

class QQuickItem;

namespace orvanto {

class AdjustableValue;

class AdjustableValueAccessible final : public QAccessibleObject,
                                        public QAccessibleValueInterface,
                                        public QAccessibleActionInterface {
public:
    explicit AdjustableValueAccessible(QQuickItem* item);

    // The factory for QAccessible::installFactory: this interface for items that carry
    // AdjustableValue, nothing for anything else.
    static QAccessibleInterface* create(const QString& className, QObject* object);
    // Installs create() once per process.
    static void installFactory();

    // QAccessibleInterface
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    QAccessibleInterface* focusChild() const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleValueInterface
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QQuickItem* item() const;
    AdjustableValue* value() const;
};

} // namespace orvanto
