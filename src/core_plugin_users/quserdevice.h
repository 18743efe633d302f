#pragma once

#include "interfaces/ifusergroup.h"

#include <QtCore/QBitArray>
#include <QtCore/QMap>

// The rights of a group on one device, computed once from its entry. Owned by its group.
class QUserDevice final : public IfUserDevice
{
public:
    // listed: the group lists the device (a sub-device only with its parent); centralAdmin: the
    // group administers the central server, and so every device.
    QUserDevice(const QUserDeviceData& entry, const QStringList& groupDefaultRights, bool centralAdmin, bool listed);

    bool hasAccess() const override { return m_access; }
    bool isAdmin() const override { return m_admin; }
    bool usesDefaultRights() const override { return m_usesDefaultRights; }
    bool hasRightByIndex(int typeIndex, int channel) const override;
    bool hasRight(const QString& rightName, int channel) const override;
    QStringList rights() const override;
    QUserDeviceData deviceData() const override { return m_entry; }

private:
    bool check(const QBitArray& mask, int channel) const;

    const QUserDeviceData m_entry;
    QMap<QString, QBitArray> m_rights;
    QBitArray m_fixed[6]; // video, audio, input, output, ptz, pos
    bool m_usesDefaultRights = false;
    bool m_admin = false;
    bool m_access = false;
};
