#include "qbolidtexts.h"

#include <QtCore/QCoreApplication>

QString bolidAllServersName() { return QCoreApplication::translate("QObject", "All"); }

QList<QBolidDvrItem> bolidServerChoices(const QList<QBolidDvrItem>& servers)
{
    if (servers.size() <= 1)
        return servers;
    QBolidDvrItem all;
    all.name = bolidAllServersName();
    QList<QBolidDvrItem> choices { all };
    choices += servers;
    return choices;
}
