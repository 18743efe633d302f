#include "quserdevice.h"

#include "qassert.h"

namespace {
const char* const kFixedTypes[6] = { "video", "audio", "input", "output", "ptz", "pos" };
}

QUserDevice::QUserDevice(
    const QUserDeviceData& entry, const QStringList& groupDefaultRights, bool centralAdmin, bool listed)
    : m_entry(entry)
{
    m_access = listed || centralAdmin;
    m_admin = m_access && (entry.admin || centralAdmin);
    m_usesDefaultRights = entry.defaultRights;
    if (m_usesDefaultRights) {
        for (const QString& name : groupDefaultRights)
            m_rights.insert(name, QBitArray(1, true));
    } else {
        for (const QUserTypeRights& type : entry.types) {
            QBitArray mask(type.mask.size());
            for (int i = 0; i < type.mask.size(); ++i)
                mask.setBit(i, type.mask[i]);
            // A mask without a set bit is not a right; a later entry of the same name replaces.
            if (mask.count(true) > 0)
                m_rights.insert(type.type, mask);
            else
                m_rights.remove(type.type);
        }
    }
    for (int i = 0; i < 6; ++i)
        m_fixed[i] = m_rights.value(QLatin1String(kFixedTypes[i]));
}

bool QUserDevice::check(const QBitArray& mask, int channel) const
{
    if (channel == -1 || m_usesDefaultRights) {
        if (mask.isEmpty())
            return false;
        Q_ASSERTL(mask.size() == 0 || mask.count(true) > 0);
        return true;
    }
    return channel >= 0 && channel < mask.size() && mask.testBit(channel);
}

bool QUserDevice::hasRightByIndex(int typeIndex, int channel) const
{
    if (m_admin)
        return true;
    if (!m_access || typeIndex < 0 || typeIndex >= 6)
        return false;
    return check(m_fixed[typeIndex], channel);
}

bool QUserDevice::hasRight(const QString& rightName, int channel) const
{
    if (m_admin)
        return true;
    if (!m_access)
        return false;
    const auto it = m_rights.constFind(rightName);
    if (it == m_rights.constEnd())
        return false;
    return check(*it, channel);
}

QStringList QUserDevice::rights() const
{
    Q_ASSERTL(!m_admin);
    return m_rights.keys();
}
