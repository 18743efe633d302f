#pragma once

// The fake recorder's door-control service object (fakekols/families/kolsdoorcontrol.py) driven from
// a test: its connection settings and access controllers given and read back as the family's JSON
// form (the records' own JSON keys). Header only: its users link core_messages, where the door
// family lives.

#include "door/qdoormessages.h"
#include "fakekolsserver.h"
#include "qjsonio.h"

#include <QtCore/QJsonArray>

namespace FakeKolsDoorControl {

// The object's name at the recorder.
inline QString objectName() { return QStringLiteral("object.doorControl"); }
// Its configuration item, for a recorder's schema, opened by the door-controller configuration view.
inline QString schemaItem(const QString& name = QStringLiteral("Door controllers"))
{
    return QStringLiteral("<item object=\"object.doorControl\" view=\"OnvifDoorControlView\" name=\"%1\"/>")
        .arg(name.toHtmlEscaped());
}

struct Snapshot
{
    bool ok = false;
    QString host;
    qint32 port = 0;
    QString username;
    QList<QDoorControllerInfo> controllers;
    int sets = 0; // DoorControlSetConfig requests the object kept
};

// What the object keeps now (the password is not reported).
inline Snapshot state(FakeKolsServer& fake)
{
    const QString name = QStringLiteral("door_control_state");
    const int before = fake.events(name).size();
    fake.command({ { "cmd", name } });
    Snapshot s;
    if (!fake.waitFor([&] { return fake.events(name).size() > before; }))
        return s;
    const QJsonObject event = fake.events(name).last();
    s.host = event.value(QStringLiteral("host")).toString();
    s.port = event.value(QStringLiteral("port")).toInt();
    s.username = event.value(QStringLiteral("username")).toString();
    s.sets = event.value(QStringLiteral("sets")).toInt();
    s.ok = true;
    for (const QJsonValue& v : event.value(QStringLiteral("controllers")).toArray()) {
        QDoorControllerInfo c;
        s.ok = s.ok && fromJson(v, c);
        s.controllers << c;
    }
    return s;
}

// The service's state from now on; a set status other than 1 fails every later setting command
// with it. Returns once the fake took it (its commands are read in order).
inline bool serve(FakeKolsServer& fake, const QDoorControlGetConfigRes& config,
    const QList<QDoorControllerInfo>& controllers, int setStatus = 1)
{
    const auto hex = [](const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); };
    const QJsonObject iids { { "DoorControlGetConfig", hex(IfDoorControlGetConfig::IID) },
        { "DoorControlSetConfig", hex(IfDoorControlSetConfig::IID) },
        { "DoorGetAccessControllers", hex(IfDoorGetAccessControllers::IID) },
        { "DoorSetAccessControllerAddress", hex(IfDoorSetAccessControllerAddress::IID) } };
    QJsonArray list;
    for (const QDoorControllerInfo& c : controllers)
        list.append(toJson(c));
    fake.command({ { "cmd", "door_control" }, { "object", objectName() }, { "iids", iids },
        { "config", toJson(config) }, { "controllers", list }, { "set_status", setStatus } });
    return state(fake).ok;
}

} // namespace FakeKolsDoorControl
