#include "qusergroup.h"

#include "channels/qchannelinfo.h"

QUserGroup::QUserGroup(const QUserGroupData& record)
    : m_record(record)
{
    bool centralAdmin = false;
    for (const QUserDeviceData& entry : record.devices)
        if (entry.device == QLatin1String("centralServer")) {
            centralAdmin = entry.admin;
            break;
        }
    QUserDeviceData cleared;
    cleared.defaultRights = false; // the fallback takes no default rights
    m_fallback = std::make_unique<QUserDevice>(cleared, QStringList(), centralAdmin, false);

    QSet<QString> ids;
    for (const QUserDeviceData& entry : record.devices)
        ids.insert(entry.device);
    for (const QUserDeviceData& entry : record.devices) {
        // A sub-device is listed only together with its parent device.
        bool listed = true;
        if (entry.device.startsWith(QLatin1String("subdevice."))) {
            const QString parent = subdeviceParent(entry.device);
            listed = parent.isEmpty() || ids.contains(parent);
        }
        m_devices.insert(
            entry.device, std::make_shared<QUserDevice>(entry, record.defaultRights, centralAdmin, listed));
    }
    for (const QUserAuxItem& item : record.data)
        m_data.insert(item.id, item.value);
}

bool QUserGroup::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfUserGroup, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

const IfUserDevice* QUserGroup::device(const QString& deviceId) const
{
    const auto it = m_devices.constFind(deviceId);
    return it != m_devices.constEnd() ? it->get() : m_fallback.get();
}

qint32 QUserGroup::archiveLimitMin() const
{
    bool ok = false;
    const int minutes = m_data.value(QStringLiteral("archiveLimitMin")).toInt(&ok, 10);
    return ok ? minutes : 0;
}
