#include "auth/qrelayaddress.h"

#include <QtCore/QtEndian>

#include <cstring>

namespace {
const QChar relayMark(QLatin1Char('@'));

void writeUnit(uchar* place, ushort unit) { qToLittleEndian<quint16>(unit, place); }
} // namespace

bool isRelayAddress(const QString& address)
{
    return address.startsWith(relayMark) && address.count(relayMark) == 3;
}

QString relayHost(const QString& address)
{
    return isRelayAddress(address) ? address.section(relayMark, 1, 1) : address;
}

QString relayTarget(const QString& address)
{
    return isRelayAddress(address) ? address.section(relayMark, 2, 2) : address;
}

quint32 relayNumber(const QString& address)
{
    if (!isRelayAddress(address))
        return 0;
    bool ok = false;
    const uint number = address.section(relayMark, 3, 3).toUInt(&ok, 10);
    return ok ? number : 0;
}

QString makeRelayAddress(const QString& host, const QString& target, quint32 number)
{
    // A host or target holding the separator would be taken apart differently.
    if (host.contains(relayMark) || target.contains(relayMark))
        return QString();
    return QStringLiteral("@%1@%2@%3").arg(host, target, QString::number(number));
}

bool copyToWideField(const QString& text, void* field)
{
    if (!field)
        return false;
    uchar* bytes = static_cast<uchar*>(field);
    std::memset(bytes, 0, WideFieldBytes);
    const int units = qMin(text.size(), WideFieldUnits - 1);
    for (int i = 0; i < units; ++i)
        writeUnit(bytes + 2 * i, text.at(i).unicode());
    return true;
}

QString readWideField(const void* field)
{
    if (!field)
        return QString();
    const uchar* bytes = static_cast<const uchar*>(field);
    QString text;
    for (int i = 0; i < WideFieldUnits - 1; ++i) {
        const ushort unit = qFromLittleEndian<quint16>(bytes + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

bool fillRelayRequest(const QString& address, void* request, int size)
{
    if (!request || size < RelayRequestSize)
        return false;
    uchar* bytes = static_cast<uchar*>(request);
    std::memset(bytes, 0, RelayRequestSize);
    copyToWideField(relayTarget(address), bytes);
    qToLittleEndian<quint32>(relayNumber(address), bytes + RelayRequestNumberOffset);
    return true;
}

int portForConnection(const QRelayTarget& server, int kind)
{
    qint64 port = 0;
    switch (kind) {
    case 1:
        port = server.basePort;
        break;
    case 2:
    case 3:
        port = qint64(server.basePort) + 1;
        break;
    case 4:
        port = server.secondPort;
        break;
    default:
        return 0;
    }
    return port >= 0 && port <= 65535 ? int(port) : 0;
}
