#pragma once
// The quit sequence of the application: the first request (closing the player window or
// the Quit action) marks the shell terminating, waits for the controller's teardown, which
// writes the resume point of the open file and closes the engine, and then quits the event
// loop; a request made while that teardown runs quits at once. Main thread only.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace orvanto {

class PlayerController;

class ApplicationShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application shell is made by the program")
    Q_PROPERTY(bool isTerminating READ isTerminating NOTIFY isTerminatingChanged)
public:
    // `quit` ends the event loop; QCoreApplication::quit when empty.
    explicit ApplicationShell(PlayerController* controller, std::function<void()> quit = {},
                              QObject* parent = nullptr);

    bool isTerminating() const { return isTerminating_; }
    Q_INVOKABLE void requestQuit();

signals:
    void isTerminatingChanged();

private:
    void quitNow();

    QPointer<PlayerController> controller_;
    std::function<void()> quit_;
    bool isTerminating_ = false;
    bool quitSent_ = false;
};

} // namespace orvanto
