#pragma once

#include "interfaces/ifuserex.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <set>
#include <utility>

// One device as a FakeUser's group sees it: the flags and grants set on the user for that device.
class FakeUserDevice final : public IfUserDevice
{
public:
    bool hasAccess() const override { return access; }
    bool isAdmin() const override { return admin; }
    bool usesDefaultRights() const override { return false; }
    bool hasRightByIndex(int typeIndex, int channel) const override;
    bool hasRight(const QString& rightName, int channel) const override;
    QStringList rights() const override { return names; }
    QUserDeviceData deviceData() const override;

    QString id;
    bool access = false;
    bool admin = false;
    std::set<std::pair<QString, int>> grants; // (right, number); number -1 covers every channel
    QStringList names;
};

// The group of a FakeUser: its devices as set up on the user; a device without any set-up has no
// access and no right.
class FakeUserGroup final : public QRefCounted<IfUserGroup>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override;
    QString name() const override { return QStringLiteral("fake"); }
    QString description() const override { return QString(); }
    bool domainAuth() const override { return false; }
    QString domainGroupSid() const override { return QString(); }
    qint32 domainGroupMatchPriority() const override { return 0; }
    bool hasAccess(const QString& deviceId) const override { return device(deviceId)->hasAccess(); }
    const IfUserDevice* device(const QString& deviceId) const override;
    qint32 archiveLimitMin() const override { return 0; }
    QUserGroupData groupInfo() const override;

    FakeUserDevice& entry(const QString& deviceId);

private:
    QHash<QString, FakeUserDevice> m_devices;
    FakeUserDevice m_fallback;
};

// A user with explicit rights: administrator of some devices and holder of (device, right, number)
// grants. A grant for number -1 covers every channel; asking with -1 is answered by any grant of the
// right on the device. Administration implies no other right, and neither implies access. Every
// answer comes from the user's group, as for the real user. Set up before it is shared.
class FakeUser : public QRefCounted<IfUserEx>
{
public:
    explicit FakeUser(const QString& name = QStringLiteral("operator"), const QString& fullName = QString())
        : m_login(name)
        , m_fullName(fullName)
        , m_group(new FakeUserGroup)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override;
    QString login() const override { return m_login; }
    const IfUserGroup* group() const override { return m_group.get(); }
    QString name() const override { return m_login; }
    QString fullName() const override { return m_fullName; }
    QString phone() const override { return QString(); }
    QString email() const override { return QString(); }
    QString address() const override { return QString(); }
    QString organization() const override { return QString(); }
    QString description() const override { return QString(); }
    QString value(const QString& key) const override;
    bool hasAccess(const QString& device) const override { return m_group->hasAccess(device); }
    bool isAdmin(const QString& device) const override { return m_group->device(device)->isAdmin(); }
    bool hasRightByIndex(const QString& device, int typeIndex, int number) const override
    {
        return m_group->device(device)->hasRightByIndex(typeIndex, number);
    }
    bool hasRight(const QString& device, const QString& right, int number) const override
    {
        return m_group->device(device)->hasRight(right, number);
    }
    bool isAddressAllowed(const QString&) const override { return true; }
    bool isTimeAllowed() const override { return true; }
    QUserData userInfo() const override;

    void setAdmin(const QString& device) { m_group->entry(device).admin = true; }
    // Devices the user may see at all (schemas for the user); none unless allowed.
    void allowDevice(const QString& device) { m_group->entry(device).access = true; }
    void allowAccess(const QString& device) { allowDevice(device); }
    void grant(const QString& device, const QString& right, int number = -1)
    {
        m_group->entry(device).grants.insert(std::make_pair(right, number));
    }
    // The right names the group lists for the device (what a schema for the user keeps).
    void setRights(const QString& device, const QStringList& names) { m_group->entry(device).names = names; }

private:
    QString m_login;
    QString m_fullName;
    QIfPtr<FakeUserGroup> m_group;
};
