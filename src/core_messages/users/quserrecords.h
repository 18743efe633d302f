#pragma once

// The records of the users family ("user_messages"): a user, a group with its rights per device,
// the rights of one right type, the items of further details, the list rows, the Windows domain's
// users and groups, and the request and response records of the family's commands
// (quserfamilyrecords.h). The users model reads the first five.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// An identified text value.
struct QUserAuxItem
{
    QString id;
    QString value;

    Q_DECLARE_RECORD(QUserAuxItem)
    template <class V> void fields(V& v) { v("id", id), v("value", value); }
};

struct QUserData
{
    QString login; // the key of the user
    QString passwordMd5; // lowercase hex MD5 of the UTF-8 password; empty for domain-only users
    QString description;
    qint64 groupId = 0;
    // IPv4 addresses the user may log in from, first octet most significant, carried as int32 (so
    // 128.0.0.0 and up are negative here; read them as unsigned). Empty allows every address.
    QList<qint32> ipList;
    // Weekly mask of 7 x 96 quarter hours from Monday 00:00, local time; true allows access.
    QList<bool> timeAccess;
    QList<QUserAuxItem> data;
    qint32 authType = 0; // 0 password, 1 domain, 2 either
    QString domain;
    QString sid;

    Q_DECLARE_RECORD(QUserData)
    template <class V> void fields(V& v)
    {
        v("login", login), v("passwordMd5", passwordMd5), v("description", description), v("groupId", groupId),
            v("ipList", ipList), v("timeAccess", timeAccess), v("data", data), v("authType", authType),
            v("domain", domain), v("sid", sid);
    }
};

// The rights of one right type on one device: one flag per channel of that kind (a right without
// channels carries one flag).
struct QUserTypeRights
{
    QString type;
    QList<bool> mask;

    Q_DECLARE_RECORD(QUserTypeRights)
    template <class V> void fields(V& v) { v("type", type), v("mask", mask); }
};

// The rights of a group on one device; a new entry uses the group's default rights.
struct QUserDeviceData
{
    QString device; // "centralServer" stands for the central server itself
    bool defaultRights = true; // the group's default rights apply on every channel, types unused
    bool admin = false; // full access and configuration
    QList<QUserTypeRights> types;
    QList<QUserAuxItem> data;

    Q_DECLARE_RECORD(QUserDeviceData)
    template <class V> void fields(V& v)
    {
        v("device", device), v("defaultRights", defaultRights), v("admin", admin), v("types", types),
            v("data", data);
    }
};

struct QUserGroupData
{
    qint64 id = 0; // the key of the group
    QString name;
    QString description;
    QString domain;
    bool domainAuth = false;
    QString domainGroupSid;
    qint32 domainGroupMatchPriority = 0;
    QStringList defaultRights; // rights on every device whose entry has defaultRights
    QList<QUserDeviceData> devices;
    QList<QUserAuxItem> data; // "archiveLimitMin": minutes back archive playback may reach, 0 unlimited

    Q_DECLARE_RECORD(QUserGroupData)
    template <class V> void fields(V& v)
    {
        v("id", id), v("name", name), v("description", description), v("domain", domain),
            v("domainAuth", domainAuth), v("domainGroupSid", domainGroupSid),
            v("domainGroupMatchPriority", domainGroupMatchPriority), v("defaultRights", defaultRights),
            v("devices", devices), v("data", data);
    }
};
