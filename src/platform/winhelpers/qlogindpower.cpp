#include "qlogindpower.h"

#include <QtCore/QLoggingCategory>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>

#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcWinHelpers)

namespace {

const char kService[] = "org.freedesktop.login1";
const char kManagerPath[] = "/org/freedesktop/login1";
const char kManager[] = "org.freedesktop.login1.Manager";
const char kSession[] = "org.freedesktop.login1.Session";

bool callSucceeded(const QDBusMessage& reply, const char* what)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    qCWarning(lcWinHelpers).noquote() << what << "failed:" << reply.errorName() << reply.errorMessage();
    return false;
}

} // namespace

bool QLogindPower::powerOff(bool reboot)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kManagerPath),
        QLatin1String(kManager), reboot ? QStringLiteral("Reboot") : QStringLiteral("PowerOff"));
    // Not interactive: no question to the user, as the caller decided already.
    call << false;
    return callSucceeded(bus.call(call), reboot ? "logind Reboot" : "logind PowerOff");
}

bool QLogindPower::terminateSession()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage lookup = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kManagerPath),
        QLatin1String(kManager), QStringLiteral("GetSessionByPID"));
    lookup << quint32(getpid());
    const QDBusReply<QDBusObjectPath> session = bus.call(lookup);
    if (!session.isValid()) {
        qCWarning(lcWinHelpers).noquote() << "logind GetSessionByPID failed:" << session.error().message();
        return false;
    }
    QDBusMessage terminate = QDBusMessage::createMethodCall(QLatin1String(kService), session.value().path(),
        QLatin1String(kSession), QStringLiteral("Terminate"));
    return callSucceeded(bus.call(terminate), "logind Terminate");
}
