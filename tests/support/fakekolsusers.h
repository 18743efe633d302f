#pragma once

// The fake recorder's users object (fakekols/families/kolsusers.py) driven from a test: the account
// list it keeps, set and read back as the family's JSON form, and the schema that names the object
// with its view. Header only: its users link core_messages, where the family lives.

#include "fakekolsserver.h"
#include "kolsusers/qkolsusersmessages.h"

#include <QtCore/QJsonArray>

namespace FakeKolsUsers {

// The object's name at the recorder and its configuration item in the recorder's schema.
inline QString objectName() { return QStringLiteral("object.users"); }
inline QString schema()
{
    return QStringLiteral("<device><config><item object=\"object.users\" view=\"KolsUsersView\" "
                          "name=\"User accounts\" icon=\"user\"/></config></device>");
}

struct Snapshot
{
    bool ok = false;
    QList<QKolsUser> users;
    int sets = 0; // KolsSetUsers requests the object took
};

// The list the object keeps now.
inline Snapshot users(FakeKolsServer& fake)
{
    const int before = fake.events(QStringLiteral("users")).size();
    fake.command({ { "cmd", "users_list" } });
    Snapshot s;
    if (!fake.waitFor([&] { return fake.events(QStringLiteral("users")).size() > before; }))
        return s;
    const QJsonObject event = fake.events(QStringLiteral("users")).last();
    s.sets = event.value(QStringLiteral("sets")).toInt();
    s.ok = true;
    for (const QJsonValue& v : event.value(QStringLiteral("users")).toArray()) {
        QKolsUser u;
        s.ok = s.ok && fromJson(v, u);
        s.users << u;
    }
    return s;
}

// The list from now on; a set status other than 1 fails every later KolsSetUsers with it. Returns
// once the fake took it (its commands are read in order, so the list read back comes after it).
inline bool setUsers(FakeKolsServer& fake, const QList<QKolsUser>& accounts, int setStatus = 1)
{
    QJsonArray list;
    for (const QKolsUser& u : accounts)
        list.append(toJson(u));
    fake.command({ { "cmd", "users" }, { "users", list }, { "set_status", setStatus } });
    return users(fake).ok;
}

} // namespace FakeKolsUsers
