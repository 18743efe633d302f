#pragma once

#include "ifuserex.h"
#include "qusergroup.h"

#include <QtCore/QBitArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <functional>

// The local date and time the weekly access mask is read at; tests replace it.
using QUserClock = std::function<QDateTime()>;

// The logged-in user, built once from its record and its group's record; read-only afterwards. It
// answers the engine's access checks (IfUserEx) and, beyond them, its group, details, address and
// time limits.
class QUserEx final : public QRefCounted<IfUserEx>
{
public:
    // The group must not be null; the user holds one reference to it for its lifetime.
    QUserEx(const QUserData& record, QUserGroup* group, QUserClock clock = QUserClock());
    ~QUserEx() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    // IfUserEx: value gives the login for "name", else a data item (invalid when missing), as the
    // engine's callers read it.
    bool isAdmin(const QString& deviceId) const override;
    bool hasRight(const QString& deviceId, const QString& rightName, int channel) const override;
    QVariant value(const QString& key) const override;
    bool hasAccess(const QString& deviceId) const override;
    QStringList rights(const QString& deviceId) const override;

    QString login() const { return m_record.login; }
    const IfUserGroup* group() const { return m_group; } // no reference added; never null
    QString name() const; // the data item "name", else the login
    QString fullName() const { return item(QStringLiteral("fullName")); }
    QString phone() const { return item(QStringLiteral("phone")); }
    QString email() const { return item(QStringLiteral("email")); }
    QString address() const { return item(QStringLiteral("address")); }
    QString organization() const { return item(QStringLiteral("organization")); }
    QString description() const { return m_record.description; }
    QString item(const QString& key) const { return m_data.value(key); } // empty when missing
    bool hasRightByIndex(const QString& deviceId, int typeIndex, int channel) const;
    // True when the user may log in from the dotted IPv4 address (an empty one always may).
    bool isAddressAllowed(const QString& address) const;
    // Whether the current quarter hour of the week is allowed.
    bool isTimeAllowed() const;
    QUserData userInfo() const { return m_record; } // without the password digest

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
