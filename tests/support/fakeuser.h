#pragma once

#include "ifuserex.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <set>
#include <tuple>

// A user with explicit rights: administrator of some devices and holder of (device, right, number)
// grants. A grant for number -1 covers every channel; asking with -1 is answered by any grant of the
// right on the device. Administration implies no other right. Set up before it is shared.
class FakeUser : public QRefCounted<IfUserEx>
{
public:
    explicit FakeUser(const QString& name = QStringLiteral("operator"), const QString& fullName = QString())
        : m_name(name)
        , m_fullName(fullName)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isAdmin(const QString& device) const override;
    bool hasRight(const QString& device, const QString& right, int number) const override;
    QVariant value(const QString& key) const override;
    // Devices the user may see at all (schemas for the user); none unless allowed.
    bool hasAccess(const QString& device) const override { return m_accessDevices.contains(device); }

    void setAdmin(const QString& device) { m_adminDevices.insert(device); }
    void allowDevice(const QString& device) { m_accessDevices.insert(device); }
    void grant(const QString& device, const QString& right, int number = -1)
    {
        m_grants.insert(std::make_tuple(device, right, number));
    }

private:
    QString m_name;
    QString m_fullName;
    QSet<QString> m_adminDevices;
    QSet<QString> m_accessDevices;
    std::set<std::tuple<QString, QString, int>> m_grants;
};
