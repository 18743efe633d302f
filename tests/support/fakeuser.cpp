#include "fakeuser.h"

namespace {
const char* const kFixedTypes[] = { "video", "audio", "input", "output", "ptz", "pos" };
}

bool FakeUserDevice::hasRightByIndex(int typeIndex, int channel) const
{
    if (typeIndex < 0 || typeIndex >= 6)
        return false;
    return hasRight(QLatin1String(kFixedTypes[typeIndex]), channel);
}

bool FakeUserDevice::hasRight(const QString& rightName, int channel) const
{
    for (const auto& grant : grants) {
        if (grant.first != rightName)
            continue;
        if (channel == -1 || grant.second == -1 || grant.second == channel)
            return true;
    }
    return false;
}

QUserDeviceData FakeUserDevice::deviceData() const
{
    QUserDeviceData data;
    data.device = id;
    data.admin = admin;
    return data;
}

bool FakeUserGroup::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfUserGroup, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

const IfUserDevice* FakeUserGroup::device(const QString& deviceId) const
{
    const auto it = m_devices.constFind(deviceId);
    return it != m_devices.constEnd() ? &*it : &m_fallback;
}

QUserGroupData FakeUserGroup::groupInfo() const
{
    QUserGroupData data;
    data.name = name();
    return data;
}

FakeUserDevice& FakeUserGroup::entry(const QString& deviceId)
{
    FakeUserDevice& device = m_devices[deviceId];
    device.id = deviceId;
    return device;
}

bool FakeUser::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfUserEx, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

QString FakeUser::value(const QString& key) const
{
    return key == QLatin1String("fullName") ? m_fullName : QString();
}

QUserData FakeUser::userInfo() const
{
    QUserData data;
    data.login = m_login;
    if (!m_fullName.isEmpty())
        data.data = { QUserAuxItem { QStringLiteral("fullName"), m_fullName } };
    return data;
}
