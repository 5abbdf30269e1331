#pragma once
// What a screen reader needs of a slider-like item beyond Qt Quick's own accessibility: the
// range, the step one adjustment makes, and the value in words. Qt 6.4's AT-SPI bridge passes
// a slider's value only as a number, so the words travel as the element's description.
//
// Used as attached properties beside `Accessible.role: Accessible.Slider` and `Accessible.name`:
//
//     AdjustableValue.minimum: 0
//     AdjustableValue.maximum: duration
//     AdjustableValue.current: time
//     AdjustableValue.step: 10
//     AdjustableValue.text: "1 minute, 5 seconds of 2 hours"
//     AdjustableValue.onIncrement: ...   // the screen reader's "increase"
//     AdjustableValue.onDecrement: ...
//     AdjustableValue.onSetRequested: value => ...
//
// An item carrying these gets the accessible interface of AdjustableValueAccessible (the
// factory is installed the first time any item uses them). Main thread only.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace orvanto {

class AdjustableValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AdjustableValue is used as attached properties only")
    QML_ATTACHED(AdjustableValue)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY rangeChanged)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum NOTIFY rangeChanged)
    Q_PROPERTY(double current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY rangeChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Changes of `current` smaller than this are the value's steady run (playback moving the
    // position ten times a second) and are not announced; larger ones are, while the item has
    // keyboard focus. 0: every change is announced.
    Q_PROPERTY(double quietBelow READ quietBelow WRITE setQuietBelow NOTIFY rangeChanged)

public:
    explicit AdjustableValue(QObject* attachee);

    static AdjustableValue* qmlAttachedProperties(QObject* object);
    // The properties attached to `object`, or null when it has none.
    static AdjustableValue* of(QObject* object);

    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double current() const { return current_; }
    double step() const { return step_; }
    QString text() const { return text_; }
    double quietBelow() const { return quietBelow_; }

    void setMinimum(double value);
    void setMaximum(double value);
    void setCurrent(double value);
    void setStep(double value);
    void setText(const QString& value);
    void setQuietBelow(double value);

signals:
    void rangeChanged();
    void currentChanged();
    void textChanged();
    // Requests from assistive technology; the owner decides what they do.
    void increment();
    void decrement();
    void setRequested(double value);

private:
    QQuickItem* item() const;

    double minimum_ = 0;
    double maximum_ = 1;
    double current_ = 0;
    double step_ = 1;
    double quietBelow_ = 0;
    QString text_;
};

} // namespace orvanto
