#pragma once
// Keeps the screen saver and the idle blank away while asked to. It asks the desktop's
// screen-saver service (org.freedesktop.ScreenSaver Inhibit/UnInhibit) and, where that is
// missing, the inhibit portal (idle flag; the hold ends when its request is closed). Without
// a session bus or either service it does nothing. ScreenSaverPolicy decides when.
// Main thread only.

#include <QDBusObjectPath>
#include <QObject>

#include <variant>

namespace orvanto {

class ScreenSaverInhibitor : public QObject {
    Q_OBJECT

public:
    explicit ScreenSaverInhibitor(QObject* parent = nullptr);
    // Releases a hold still taken, waiting briefly for the service so that the release
    // leaves the process before it ends.
    ~ScreenSaverInhibitor() override;

    // Asks for the hold (true) or lets it go (false); repeated calls change nothing.
    void setInhibited(bool inhibited);
    bool isInhibited() const { return wanted_; }
    // A service has granted the hold (it may still be on its way while isInhibited()).
    bool isHeld() const {
        return std::holds_alternative<ScreenSaverHold>(hold_) ||
               std::holds_alternative<PortalHold>(hold_);
    }
    // Lets the hold go and waits briefly for the service: for the end of the program, when a
    // message sent without waiting might not leave the process.
    void releaseBeforeExit();

private:
    struct NoHold {};
    // A request is on its way; its answer decides.
    struct Requesting {};
    struct ScreenSaverHold {
        uint cookie;
    };
    struct PortalHold {
        QDBusObjectPath request;
    };
    using Hold = std::variant<NoHold, Requesting, ScreenSaverHold, PortalHold>;

    void requestFromScreenSaver();
    void requestFromPortal();
    // Keeps `hold` when it is still wanted, else gives it back at once.
    void took(Hold hold);
    enum class Wait { no, briefly };
    void release(Wait wait);

    bool wanted_ = false;
    Hold hold_ = NoHold{};
};

} // namespace orvanto
