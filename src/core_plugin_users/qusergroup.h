#pragma once

#include "interfaces/ifusergroup.h"
#include "quserdevice.h"

#include <QtCore/QHash>

#include <memory>

// A user's group, built once from its record: its devices (with a fallback for devices without an
// entry) and its data items.
class QUserGroup final : public QRefCounted<IfUserGroup>
{
public:
    explicit QUserGroup(const QUserGroupData& record);

    bool queryInterface(const QGuid& iid, void** out) override;
    QString name() const override { return m_record.name; }
    QString description() const override { return m_record.description; }
    bool domainAuth() const override { return m_record.domainAuth; }
    QString domainGroupSid() const override { return m_record.domainGroupSid; }
    qint32 domainGroupMatchPriority() const override { return m_record.domainGroupMatchPriority; }
    bool hasAccess(const QString& deviceId) const override { return device(deviceId)->hasAccess(); }
    const IfUserDevice* device(const QString& deviceId) const override;
    qint32 archiveLimitMin() const override;
    QUserGroupData groupInfo() const override { return m_record; }
    qint64 id() const { return m_record.id; }

private:
    const QUserGroupData m_record;
    QHash<QString, std::shared_ptr<QUserDevice>> m_devices;
    QHash<QString, QString> m_data;
    std::unique_ptr<QUserDevice> m_fallback;
};
