#include "qbolidmatch.h"

#include <QtCore/QStringList>

bool bolidEventMatches(const QBolidFilter& filter, const QDvrEvent& event)
{
    const QStringList parts = event.data.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const auto part = [&parts](int i) { return i < parts.size() ? parts.at(i) : QString(); };
    const auto address = [&part](const QString& wanted, int i) { return wanted.isEmpty() || wanted == part(i); };
    if (filter.source >= 0 && filter.source != event.source)
        return false;
    if (!event.sourceName.contains(QLatin1String("Bolid Server"), Qt::CaseSensitive))
        return false;
    if (part(0) != filter.messageCode)
        return false;
    if (!address(filter.addrElement, 1) || !address(filter.addrDevice, 2) || !address(filter.addrPult, 3)
        || !address(filter.addrPort, 4))
        return false;
    if (filter.severity >= 0 && filter.severity != event.severity)
        return false;
    if (filter.type > 0 && filter.type != event.type)
        return false;
    if (!filter.dvrId.isEmpty() && filter.dvrId != event.dvrId && event.dvrId != QLatin1String("kols"))
        return false;
    return filter.user.isEmpty() || filter.user == event.user;
}
