#pragma once

#include "interfaces/ifuserex.h"
#include "qusergroup.h"

#include <QtCore/QBitArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <functional>

// The local date and time the weekly access mask is read at; tests replace it.
using QUserClock = std::function<QDateTime()>;

// The logged-in user, built once from its record and its group's record; read-only afterwards. It
// answers the engine's access checks, its group, details, address and time limits.
class QUserEx final : public QRefCounted<IfUserEx>
{
public:
    // The group must not be null; the user holds one reference to it for its lifetime.
    QUserEx(const QUserData& record, QUserGroup* group, QUserClock clock = QUserClock());
    ~QUserEx() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    QString login() const override { return m_record.login; }
    const IfUserGroup* group() const override { return m_group; } // no reference added; never null
    QString name() const override; // the data item "name", else the login
    QString fullName() const override { return value(QStringLiteral("fullName")); }
    QString phone() const override { return value(QStringLiteral("phone")); }
    QString email() const override { return value(QStringLiteral("email")); }
    QString address() const override { return value(QStringLiteral("address")); }
    QString organization() const override { return value(QStringLiteral("organization")); }
    QString description() const override { return m_record.description; }
    QString value(const QString& key) const override { return m_data.value(key); } // empty when missing
    bool hasAccess(const QString& deviceId) const override;
    bool isAdmin(const QString& deviceId) const override;
    bool hasRightByIndex(const QString& deviceId, int typeIndex, int channel) const override;
    bool hasRight(const QString& deviceId, const QString& rightName, int channel) const override;
    bool isAddressAllowed(const QString& address) const override;
    bool isTimeAllowed() const override;
    QUserData userInfo() const override { return m_record; } // without the password digest

    // Dotted IPv4 text of an address as the records carry it (first octet most significant).
    static QString dottedAddress(qint32 address);

private:
    QUserData m_record; // without the password digest
    QUserGroup* m_group;
    QStringList m_addresses;
    QBitArray m_timeAccess;
    QHash<QString, QString> m_data;
    QUserClock m_clock;
};

// Builds a group from its record and a user of it from the user record; the user holds the group's
// only reference. One reference goes to the caller; without an out-pointer nothing is built.
bool createUser(const QUserData& user, const QUserGroupData& group, QUserEx** out, QUserClock clock = QUserClock());

// The user of a login status: the user and group records the command client read from its userData
// (QCmdClient::readUserData). One reference goes to the caller; false without an out-pointer.
bool createUserObjects(const QUserData& user, const QUserGroupData& group, QUserEx** out,
    QUserClock clock = QUserClock());
