#include "fakeuser.h"

bool FakeUser::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfUserEx, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool FakeUser::isAdmin(const QString& device) const { return m_adminDevices.contains(device); }

bool FakeUser::hasRight(const QString& device, const QString& right, int number) const
{
    for (const auto& grant : m_grants) {
        if (std::get<0>(grant) != device || std::get<1>(grant) != right)
            continue;
        if (number == -1 || std::get<2>(grant) == -1 || std::get<2>(grant) == number)
            return true;
    }
    return false;
}

QVariant FakeUser::value(const QString& key) const
{
    if (key == QLatin1String("name"))
        return m_name;
    if (key == QLatin1String("fullName"))
        return m_fullName;
    return QVariant();
}
