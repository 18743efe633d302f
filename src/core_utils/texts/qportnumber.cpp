#include "texts/qportnumber.h"

#include "texts/qstringhelpers.h"

namespace QPortNumber {

bool fits(qint64 port, int maxPort) { return port >= Min && port <= qMin(maxPort, Max); }

QString refusal(qint64 port, const QString& name, int maxPort)
{
    if (fits(port, maxPort))
        return QString();
    return QStringLiteral("The %1 %2 is not a number from 1 to %3")
        .arg(name.isEmpty() ? QStringLiteral("port") : name)
        .arg(port)
        .arg(qMin(maxPort, Max));
}

QString refusal(const QString& port, const QString& name, int maxPort)
{
    bool number = false;
    const qint64 value = port.trimmed().toLongLong(&number);
    if (number)
        return refusal(value, name, maxPort);
    return QStringLiteral("The %1 \"%2\" is not a number from 1 to %3")
        .arg(name.isEmpty() ? QStringLiteral("port") : name, QStringHelpers::shownText(port, 20))
        .arg(qMin(maxPort, Max));
}

quint16 socketPort(qint64 port, int maxPort) { return fits(port, maxPort) ? quint16(port) : 0; }

} // namespace QPortNumber
