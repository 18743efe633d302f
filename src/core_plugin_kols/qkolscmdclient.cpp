#include "qkolscmdclient.h"

#include "qassert.h"
#include "qkolsconnectiontexts.h"

namespace {

QStringList serverTokens(const QString& serverId)
{
    const QStringList tokens = serverId.split(QLatin1Char('.'));
    Q_ASSERTL(tokens.size() == 2);
    return tokens;
}

} // namespace

QString QKolsCmdClient::devicePrefix(const QString& serverId)
{
    const QStringList tokens = serverId.split(QLatin1Char('.'));
    return tokens.value(0);
}

QString QKolsCmdClient::deviceSuffix(const QString& serverId)
{
    return QLatin1Char('.') + serverTokens(serverId).value(1);
}

QKolsCmdClient::QKolsCmdClient(IfApp* app, const QString& serverId, const QKolsServerAddress& address)
    : QCmdClient(app, deviceSuffix(serverId), devicePrefix(serverId), QString(), true)
{
    setEnabled(true);
    store(address);
}

void QKolsCmdClient::store(const QKolsServerAddress& address)
{
    setServer(address.address, address.port);
    // Password login.
    setCredentials(address.login, address.password, 0);
}

void QKolsCmdClient::connect()
{
    m_running = true;
    connectToServer();
}

void QKolsCmdClient::disconnect()
{
    m_running = false;
    disconnectFromServer();
}

QKolsServerAddress QKolsCmdClient::serverAddress() const
{
    QKolsServerAddress address;
    address.address = m_address;
    address.port = m_port;
    address.login = m_login;
    address.password = m_password;
    return address;
}

void QKolsCmdClient::setServerAddress(const QKolsServerAddress& address)
{
    if (m_running)
        disconnectFromServer();
    store(address);
    if (m_running)
        connectToServer();
}

QString QKolsCmdClient::stateText() const
{
    switch (state()) {
    // The client's states show in the words of the socket states.
    case Disconnected:
        return kolsSocketStateText(IfMsgSocket::Closed);
    case Connecting:
        return kolsSocketStateText(IfMsgSocket::Connecting);
    case Logging:
    case Initializing:
        return QStringLiteral("Logging in...");
    case Connected:
        return kolsSocketStateText(IfMsgSocket::Connected);
    case Error:
        return statusText();
    default:
        return QString();
    }
}
