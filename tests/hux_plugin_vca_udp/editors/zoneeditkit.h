#pragma once

#include "editors/qvcazoneeditdialog.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWidgets/QTreeWidget>

#include <string>

// Records and tree look-ups shared by the rule editor's tests.
namespace zoneedit {

inline QVcaUdpZone zone(
    int id, bool polygon, const QString& name = QStringLiteral("Door"), bool detect = true)
{
    QVcaUdpZone z;
    z.id = id;
    z.name = name;
    z.polygon = polygon;
    z.detect = detect;
    z.color.g = 255;
    return z;
}

inline QVcaUdpRule rule(int type, int zoneId, const QString& name = QString())
{
    QVcaUdpRule r;
    r.type = type;
    r.zoneId = zoneId;
    r.name = name;
    return r;
}

inline QVcaUdpClass vcaClass(int id, const QString& name)
{
    QVcaUdpClass c;
    c.id = id;
    c.name = name;
    return c;
}

inline QTreeWidgetItem* row(QVcaZoneEditDialog& d, int r) { return d.rulesTree()->topLevelItem(r); }

inline QTreeWidgetItem* child(QVcaZoneEditDialog& d, int r, int c) { return row(d, r)->child(c); }

inline void check(QTreeWidgetItem* item, bool on = true)
{
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// A rule as its JSON text, for comparing and showing whole records.
inline std::string json(const QVcaUdpRule& r)
{
    return QJsonDocument(toJson(r)).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace zoneedit
