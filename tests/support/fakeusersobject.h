#pragma once

// A users object as the central server keeps it, answering the 20 user commands from users and
// groups held in memory: add or replace keyed by login or id, delete (a group takes its users with
// it), the Windows domain from a fixed table with an optional resultMessage. Only administrators
// of its device ("centralServer") are served; others get status 4 (permission denied). Locally
// created commands pass, as every engine object lets them. It needs a registry with the user
// family registered in the engine it is bound in.
//
// Where it differs from a real users object: it checks no password or address, keeps nothing on
// disk, and answers UserAddTemporaryAccount, UserGetDvrCredentials, UserGetDvrAccountData and
// UserImpersonate only with what it holds (no temporary accounts).

#include "callbacks/qobjectproxyobserver.h"
#include "users/qusermessages.h"

#include <QtCore/QMap>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeUsersObject
{
public:
    explicit FakeUsersObject(IfTaskQueue* queue, const QString& device = QStringLiteral("centralServer"));
    ~FakeUsersObject();

    // Binds the object under name (for example "object.users.manager..centralServer").
    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    // The stored state; set before or between commands.
    void setUser(const QUserData& user);
    void setGroup(const QUserGroupData& group);
    QMap<QString, QUserData> users() const;
    QMap<qint64, QUserGroupData> groups() const;
    QString rescuePassword() const;
    bool hasRescuePassword() const;
    void setDefaultRights(const QStringList& rights, const QStringList& descriptions);
    void setDomain(const QList<QDomainUserData>& users, const QList<QDomainGroupData>& groups,
        const QString& resultMessage = QString());
    void setDeviceSchema(const QString& deviceId, const QString& schema);
    // Every further command of that registry name fails with the status.
    void failCommand(const QString& name, int status);
    // Registry names of the commands answered, in order.
    QStringList received() const;

private:
    template <class If> bool begin(If* cmd);
    void onGetUserList(int, IfUserGetUserList* cmd);
    void onGetUser(int, IfUserGetUser* cmd);
    void onSetUser(int, IfUserSetUser* cmd);
    void onDelUser(int, IfUserDelUser* cmd);
    void onGetGroupList(int, IfUserGetGroupList* cmd);
    void onGetGroup(int, IfUserGetGroup* cmd);
    void onSetGroup(int, IfUserSetGroup* cmd);
    void onDelGroup(int, IfUserDelGroup* cmd);
    void onGetDefaultRights(int, IfUserGetDefaultRights* cmd);
    void onSetRescuePassword(int, IfUserSetRescuePassword* cmd);
    void onGetDomainUser(int, IfUserGetDomainUser* cmd);
    void onGetDomainGroup(int, IfUserGetDomainGroup* cmd);
    void onGetDomainUserList(int, IfUserGetDomainUserList* cmd);
    void onGetDomainGroupList(int, IfUserGetDomainGroupList* cmd);
    void onGetDeviceList(int, IfUserGetDeviceList* cmd);
    void onGetDeviceSchema(int, IfUserGetDeviceSchema* cmd);
    void onAddTemporaryAccount(int, IfUserAddTemporaryAccount* cmd);
    void onGetDvrCredentials(int, IfUserGetDvrCredentials* cmd);
    void onGetDvrAccountData(int, IfUserGetDvrAccountData* cmd);
    void onGetUsersWithRight(int, IfUserGetUsersWithRight* cmd);

    mutable std::mutex m_mutex;
    QMap<QString, QUserData> m_users;
    QMap<qint64, QUserGroupData> m_groups;
    QStringList m_rights;
    QStringList m_descriptions;
    QList<QDomainUserData> m_domainUsers;
    QList<QDomainGroupData> m_domainGroups;
    QString m_domainMessage;
    QMap<QString, QString> m_schemas;
    QMap<QString, int> m_failures;
    QStringList m_received;
    QString m_rescuePassword;
    bool m_hasRescuePassword = false;
    QObjectProxyObserver m_observer;
};
