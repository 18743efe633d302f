#include "app/connection/qconnectionaddress.h"

#include "auth/qpasswordscramble.h"

#include <QtCore/QRegularExpression>

void QConnectionAddress::setServerManager(bool value)
{
    m_serverManager = value;
    if (!value)
        m_syncSettings = false;
}

void QConnectionAddress::setSyncSettings(bool value) { m_syncSettings = m_serverManager && value; }

bool QConnectionAddress::isComplete() const
{
    if (!m_serverManager)
        return true;
    return !m_address.isEmpty() && m_port > 0 && ((!m_login.isEmpty() && !m_password.isEmpty()) || m_domainLogin);
}

bool QConnectionAddress::splitHostPort(const QString& text, QString* host, int* port)
{
    // One colon only, or a bracketed IPv6 address: "::1" or "fe80::1" is an address without a port.
    static const QRegularExpression form(QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([^\\s:\\[\\]]+)):([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const int number = match.captured(3).toInt();
    if (number < 1 || number > 65535)
        return false;
    if (host)
        *host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    if (port)
        *port = number;
    return true;
}

QString QConnectionAddress::host() const
{
    QString name = m_address.trimmed();
    splitHostPort(m_address, &name, nullptr);
    return name;
}

int QConnectionAddress::hostPort() const
{
    int number = m_port;
    splitHostPort(m_address, nullptr, &number);
    return number;
}

QVariantMap QConnectionAddress::toVariant() const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), m_id);
    map.insert(QStringLiteral("serverManager"), m_serverManager);
    map.insert(QStringLiteral("address"), m_address);
    map.insert(QStringLiteral("port"), m_port);
    map.insert(QStringLiteral("login"), m_login);
    map.insert(QStringLiteral("password"), m_password);
    map.insert(QStringLiteral("description"), m_description);
    map.insert(QStringLiteral("imagePath"), m_imagePath);
    map.insert(QStringLiteral("protectPassword"), scramblePassword(m_protectPassword));
    map.insert(QStringLiteral("domainLogin"), m_domainLogin);
    map.insert(QStringLiteral("proxy"), m_proxy);
    map.insert(QStringLiteral("syncSettings"), m_syncSettings);
    return map;
}

void QConnectionAddress::fromVariant(const QVariantMap& map)
{
    m_id = map.value(QStringLiteral("id")).toString();
    m_serverManager = map.value(QStringLiteral("serverManager")).toBool();
    m_address = map.value(QStringLiteral("address")).toString();
    m_port = map.value(QStringLiteral("port")).toInt();
    m_login = map.value(QStringLiteral("login")).toString();
    m_password = map.value(QStringLiteral("password")).toString();
    m_description = map.value(QStringLiteral("description")).toString();
    m_imagePath = map.value(QStringLiteral("imagePath")).toString();
    m_protectPassword = unscramblePassword(map.value(QStringLiteral("protectPassword")).toByteArray());
    m_domainLogin = map.value(QStringLiteral("domainLogin")).toBool();
    m_proxy = map.value(QStringLiteral("proxy")).toBool();
    m_syncSettings = map.value(QStringLiteral("syncSettings"), false).toBool();
}
