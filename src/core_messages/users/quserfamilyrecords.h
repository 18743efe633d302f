#pragma once

// The list rows, domain records and the request and response records of the user family's 20
// commands and its one notification ("user_messages"). A record without fields is written as
// nothing and never read, whatever bytes follow.

#include "quserrecords.h"

struct QUserListItem
{
    QString login;
    QString description;
    qint32 authType = 0;
    QString domain;
    qint64 groupId = 0;

    Q_DECLARE_RECORD(QUserListItem)
    template <class V> void fields(V& v)
    {
        v("login", login), v("description", description), v("authType", authType), v("domain", domain),
            v("groupId", groupId);
    }
};

struct QUserGroupListItem
{
    qint64 id = 0;
    QString name;
    QString description;
    QString domain;
    QString sid; // the group's domainGroupSid
    bool domainAuth = false;

    Q_DECLARE_RECORD(QUserGroupListItem)
    template <class V> void fields(V& v)
    {
        v("id", id), v("name", name), v("description", description), v("domain", domain), v("sid", sid),
            v("domainAuth", domainAuth);
    }
};

// A user of the Windows domain; auxData is one text here, not a list.
struct QDomainUserData
{
    QString login;
    QString domain;
    QString sid;
    QString fullName;
    QString description;
    QString auxData;

    Q_DECLARE_RECORD(QDomainUserData)
    template <class V> void fields(V& v)
    {
        v("login", login), v("domain", domain), v("sid", sid), v("fullName", fullName),
            v("description", description), v("auxData", auxData);
    }
};

struct QDomainGroupData
{
    QString name;
    QString domain;
    QString sid;
    QString description;
    QString auxData;

    Q_DECLARE_RECORD(QDomainGroupData)
    template <class V> void fields(V& v)
    {
        v("name", name), v("domain", domain), v("sid", sid), v("description", description), v("auxData", auxData);
    }
};

// A user with its group; in binary the two records follow each other with nothing around them.
struct QUserAccountData
{
    QUserData user;
    QUserGroupData group;

    Q_DECLARE_RECORD(QUserAccountData)
    template <class V> void fields(V& v) { v("user", user), v("group", group); }
};

#define Q_USER_EMPTY_RECORD(T)                                                                               \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

#define Q_USER_RECORD1(T, Type, field)                                                                       \
    struct T                                                                                                 \
    {                                                                                                        \
        Type field {};                                                                                       \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v(#field, field); }                                           \
    };

struct QUserImpersonateMsg
{
    QUserAccountData userData;
    qint32 flags = 0;
    QList<QUserAuxItem> auxData;

    Q_DECLARE_RECORD(QUserImpersonateMsg)
    template <class V> void fields(V& v) { v("userData", userData), v("flags", flags), v("auxData", auxData); }
};

Q_USER_RECORD1(QUserGetDomainUserReq, QString, name)
Q_USER_RECORD1(QUserGetDomainUserRes, QDomainUserData, user)
Q_USER_RECORD1(QUserGetDomainGroupReq, QString, name)
Q_USER_RECORD1(QUserGetDomainGroupRes, QDomainGroupData, group)
Q_USER_RECORD1(QUserGetDomainUserListReq, bool, forceReload)
Q_USER_RECORD1(QUserGetDomainGroupListReq, bool, forceReload)

// A resultMessage that is not empty is a warning for the operator; the list is still good.
struct QUserGetDomainUserListRes
{
    QList<QDomainUserData> userList;
    QString resultMessage;

    Q_DECLARE_RECORD(QUserGetDomainUserListRes)
    template <class V> void fields(V& v) { v("userList", userList), v("resultMessage", resultMessage); }
};

struct QUserGetDomainGroupListRes
{
    QList<QDomainGroupData> groupList;
    QString resultMessage;

    Q_DECLARE_RECORD(QUserGetDomainGroupListRes)
    template <class V> void fields(V& v) { v("groupList", groupList), v("resultMessage", resultMessage); }
};

Q_USER_EMPTY_RECORD(QUserGetUserListReq)
Q_USER_RECORD1(QUserGetUserListRes, QList<QUserListItem>, users)
Q_USER_RECORD1(QUserGetUserReq, QString, login)
Q_USER_RECORD1(QUserGetUserRes, QUserData, user)
Q_USER_RECORD1(QUserSetUserReq, QUserData, user)
Q_USER_EMPTY_RECORD(QUserSetUserRes)
Q_USER_RECORD1(QUserDelUserReq, QString, login)
Q_USER_EMPTY_RECORD(QUserDelUserRes)
Q_USER_EMPTY_RECORD(QUserGetGroupListReq)
Q_USER_RECORD1(QUserGetGroupListRes, QList<QUserGroupListItem>, groups)
Q_USER_RECORD1(QUserGetGroupReq, qint64, id)
Q_USER_RECORD1(QUserGetGroupRes, QUserGroupData, group)
Q_USER_RECORD1(QUserSetGroupReq, QUserGroupData, group)
Q_USER_EMPTY_RECORD(QUserSetGroupRes)
Q_USER_RECORD1(QUserDelGroupReq, qint64, id)
Q_USER_EMPTY_RECORD(QUserDelGroupRes)
Q_USER_EMPTY_RECORD(QUserGetDeviceListReq)

struct QUserGetDeviceListRes
{
    QStringList ids;
    QStringList names;

    Q_DECLARE_RECORD(QUserGetDeviceListRes)
    template <class V> void fields(V& v) { v("ids", ids), v("names", names); }
};

Q_USER_RECORD1(QUserGetDeviceSchemaReq, QString, deviceId)
Q_USER_RECORD1(QUserGetDeviceSchemaRes, QString, schema)
Q_USER_EMPTY_RECORD(QUserGetDefaultRightsReq)

// Right names and their display texts, index by index.
struct QUserGetDefaultRightsRes
{
    QStringList defaultRights;
    QStringList descriptions;

    Q_DECLARE_RECORD(QUserGetDefaultRightsRes)
    template <class V> void fields(V& v) { v("defaultRights", defaultRights), v("descriptions", descriptions); }
};

// The configuration protection password travels as typed; an empty one removes it.
Q_USER_RECORD1(QUserSetRescuePasswordReq, QString, password)
Q_USER_EMPTY_RECORD(QUserSetRescuePasswordRes)

// param1, param2 and flags are only carried.
struct QUserAddTemporaryAccountReq
{
    QUserAccountData userData;
    qint64 param1 = 0;
    qint64 param2 = 0;
    qint32 flags = 0;
    QList<QUserAuxItem> auxData;

    Q_DECLARE_RECORD(QUserAddTemporaryAccountReq)
    template <class V> void fields(V& v)
    {
        v("userData", userData), v("param1", param1), v("param2", param2), v("flags", flags), v("auxData", auxData);
    }
};
Q_USER_EMPTY_RECORD(QUserAddTemporaryAccountRes)
Q_USER_EMPTY_RECORD(QUserGetDvrCredentialsReq)

struct QUserGetDvrCredentialsRes
{
    QString login;
    QString password;
    qint64 validUntil = 0;
    QList<QUserAuxItem> auxData;

    Q_DECLARE_RECORD(QUserGetDvrCredentialsRes)
    template <class V> void fields(V& v)
    {
        v("login", login), v("password", password), v("validUntil", validUntil), v("auxData", auxData);
    }
};

struct QUserGetDvrAccountDataReq
{
    QString dvrId;
    QString login;
    QString password;
    QList<QUserAuxItem> auxData;

    Q_DECLARE_RECORD(QUserGetDvrAccountDataReq)
    template <class V> void fields(V& v)
    {
        v("dvrId", dvrId), v("login", login), v("password", password), v("auxData", auxData);
    }
};

struct QUserGetDvrAccountDataRes
{
    QUserAccountData userData;
    QList<QUserAuxItem> auxData;

    Q_DECLARE_RECORD(QUserGetDvrAccountDataRes)
    template <class V> void fields(V& v) { v("userData", userData), v("auxData", auxData); }
};

// item is a channel index; -1 asks for any channel.
struct QUserGetUsersWithRightReq
{
    QString deviceId;
    QString right;
    qint32 item = -1;

    Q_DECLARE_RECORD(QUserGetUsersWithRightReq)
    template <class V> void fields(V& v) { v("deviceId", deviceId), v("right", right), v("item", item); }
};
Q_USER_RECORD1(QUserGetUsersWithRightRes, QStringList, users)

#undef Q_USER_RECORD1
#undef Q_USER_EMPTY_RECORD
