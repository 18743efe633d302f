#pragma once

#include "fakeuser.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

// A FakeUser that also answers the group's view of a device: whether the group may use it at all and
// which right names it holds there. Set up before it is shared.
class FakeGroupUser : public FakeUser
{
public:
    using FakeUser::FakeUser;

    bool hasAccess(const QString& device) const override { return m_access.contains(device); }
    QStringList rights(const QString& device) const override { return m_rights.value(device); }

    void allowAccess(const QString& device) { m_access.insert(device); }
    void setRights(const QString& device, const QStringList& names) { m_rights.insert(device, names); }

private:
    QSet<QString> m_access;
    QHash<QString, QStringList> m_rights;
};
