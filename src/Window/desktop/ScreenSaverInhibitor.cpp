/*
 * Two members carry the state: wanted_ is the caller's latest wish, hold_ is how far the services
 * have got. Requests are answered asynchronously, so the two can disagree for a while; took()
 * settles that when a grant arrives. An error or an empty reply from the screen-saver service
 * leads on to the portal, and a failure there returns hold_ to NoHold.
 */
#include "Window/desktop/ScreenSaverInhibitor.h"

#include "Window/desktop/DesktopBus.h"

#include <QVariantMap>

namespace orvanto {
namespace {

constexpr char screenSaverService[] = "org.freedesktop.ScreenSaver";
constexpr char screenSaverPath[] = "/org/freedesktop/ScreenSaver";
constexpr char screenSaverInterface[] = "org.freedesktop.ScreenSaver";

using DesktopBus::portalPath;
using DesktopBus::portalService;
constexpr char inhibitInterface[] = "org.freedesktop.portal.Inhibit";
constexpr char requestInterface[] = "org.freedesktop.portal.Request";
// The portal's flag for "the session should not go idle".
constexpr uint inhibitIdle = 8;

constexpr char applicationName[] = "Orvanto";
constexpr char reason[] = "Playing video";
// How long the last release may hold up the end of the program.
constexpr int releaseWaitMs = 1000;

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject* parent) : QObject(parent) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    // A request still on its way is dropped with this object; the service ends that hold
    // when the program's bus connection closes.
    releaseBeforeExit();
}

// Clearing wanted_ first matters when a request is still pending: release() finds nothing to give
// back then, and took() returns the grant if its answer still arrives.
void ScreenSaverInhibitor::releaseBeforeExit() {
    wanted_ = false;
    release(Wait::briefly);
}

void ScreenSaverInhibitor::setInhibited(bool inhibited) {
    if (inhibited == wanted_) {
        return;
    }
    wanted_ = inhibited;
    // Only NoHold starts a request. Going true, false, true while the first one is pending sends
    // no second call; its answer serves the latest wish.
    if (inhibited && std::holds_alternative<NoHold>(hold_)) {
        requestFromScreenSaver();
    } else if (!inhibited) {
        release(Wait::no);
    }
}

void ScreenSaverInhibitor::requestFromScreenSaver() {
    const auto bus = DesktopBus::session();
    if (!bus) {
        return;
    }
    // Set before the call goes out, so that setInhibited() sees a request under way until one of
    // the two services has answered.
    hold_ = Requesting{};
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath,
                                                       screenSaverInterface, "Inhibit");
    call << QString::fromLatin1(applicationName) << QString::fromLatin1(reason);
    DesktopBus::callAsync(*bus, call, this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            took(ScreenSaverHold{reply.arguments().constFirst().toUInt()});
        } else {
            requestFromPortal();
        }
    });
}

void ScreenSaverInhibitor::requestFromPortal() {
    const auto bus = DesktopBus::session();
    if (!bus) {
        hold_ = NoHold{};
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, inhibitInterface, "Inhibit");
    call << QString() << inhibitIdle
         << QVariantMap{{QStringLiteral("reason"), QString::fromLatin1(reason)}};
    DesktopBus::callAsync(*bus, call, this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            took(PortalHold{qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst())});
        } else {
            // Both services have refused. wanted_ stays as it was, so the next attempt comes only
            // after setInhibited(false) and then setInhibited(true).
            hold_ = NoHold{};
        }
    });
}

void ScreenSaverInhibitor::took(Hold hold) {
    hold_ = std::move(hold);
    // The wish may have changed during the wait: if the service grants cookie 7 after
    // setInhibited(false), hold_ takes 7 and release() sends UnInhibit with 7 at once.
    if (!wanted_) {
        release(Wait::no);
    }
}

void ScreenSaverInhibitor::release(Wait wait) {
    const auto bus = DesktopBus::session();
    QDBusMessage call;
    if (const auto* held = std::get_if<ScreenSaverHold>(&hold_)) {
        call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath,
                                              screenSaverInterface, "UnInhibit");
        call << held->cookie;
    } else if (const auto* held = std::get_if<PortalHold>(&hold_)) {
        call = QDBusMessage::createMethodCall(portalService, held->request.path(), requestInterface,
                                              "Close");
    } else {
        // Nothing held, or a request whose answer will release itself.
        return;
    }
    // Reset only after the message is built, because `held` points into hold_. A second release,
    // such as the destructor's after releaseBeforeExit(), then finds NoHold and sends nothing.
    hold_ = NoHold{};
    if (!bus) {
        return;
    }
    if (wait == Wait::briefly) {
        // Blocks for at most releaseWaitMs; the reply is not examined, since hold_ is already
        // cleared.
        bus->call(call, QDBus::Block, releaseWaitMs);
    } else {
        DesktopBus::callAsync(*bus, call, this, [](const QDBusMessage&) {});
    }
}

} // namespace orvanto
