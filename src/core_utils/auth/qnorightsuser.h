#pragma once

#include "interfaces/ifuserex.h"

// A device on which a group has neither access nor any right.
class QNoRightsDevice final : public IfUserDevice
{
public:
    bool hasAccess() const override { return false; }
    bool isAdmin() const override { return false; }
    bool usesDefaultRights() const override { return false; }
    bool hasRightByIndex(int, int) const override { return false; }
    bool hasRight(const QString&, int) const override { return false; }
    QStringList rights() const override { return QStringList(); }
    QUserDeviceData deviceData() const override { return QUserDeviceData(); }
};

// A group that may use no device: every device answers the one no-rights device.
class QNoRightsGroup final : public QRefCounted<IfUserGroup>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUserGroup, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    QString name() const override { return QString(); }
    QString description() const override { return QString(); }
    bool domainAuth() const override { return false; }
    QString domainGroupSid() const override { return QString(); }
    qint32 domainGroupMatchPriority() const override { return 0; }
    bool hasAccess(const QString&) const override { return false; }
    const IfUserDevice* device(const QString&) const override { return &m_device; }
    qint32 archiveLimitMin() const override { return 0; }
    QUserGroupData groupInfo() const override { return QUserGroupData(); }

private:
    QNoRightsDevice m_device;
};

// A user known only by a login, without details and without any right, so it passes no access check:
// the base of the users a connection stamps on what its peer sends before the peer has an account here.
class QNoRightsUser : public QRefCounted<IfUserEx>
{
public:
    explicit QNoRightsUser(const QString& login)
        : m_login(login)
        , m_group(new QNoRightsGroup)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUserEx, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    QString login() const override { return m_login; }
    const IfUserGroup* group() const override { return m_group.get(); }
    QString name() const override { return m_login; }
    QString fullName() const override { return QString(); }
    QString phone() const override { return QString(); }
    QString email() const override { return QString(); }
    QString address() const override { return QString(); }
    QString organization() const override { return QString(); }
    QString description() const override { return QString(); }
    QString value(const QString&) const override { return QString(); }
    bool hasAccess(const QString&) const override { return false; }
    bool isAdmin(const QString&) const override { return false; }
    bool hasRightByIndex(const QString&, int, int) const override { return false; }
    bool hasRight(const QString&, const QString&, int) const override { return false; }
    bool isAddressAllowed(const QString&) const override { return true; }
    bool isTimeAllowed() const override { return true; }
    QUserData userInfo() const override
    {
        QUserData data;
        data.login = m_login;
        return data;
    }

private:
    const QString m_login;
    const QIfPtr<QNoRightsGroup> m_group;
};
