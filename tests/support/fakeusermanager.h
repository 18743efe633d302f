#pragma once

#include "fakeuser.h"
#include "interfaces/ifplugin.h"
#include "interfaces/ifusermanager.h"

#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QSet>

#include <mutex>

// A user of the fake user manager: FakeUser's rights plus the devices the user may use at all.
class FakeAccountUser : public FakeUser
{
public:
    using FakeUser::FakeUser;
};

// The engine plugin "UserManager" with a fixed list of accounts; counts the checks it was asked for.
// Owned by the plugin manager it is added to.
class FakeUserManager : public IfPlugin, public IfUserManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("UserManager"); }
    bool init(IfApp*, const QString&) override { return true; }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }

    bool authenticate(const QString& login, const QString& password, IfUnknownObject** user) override;

    // The user object is shared by every login of the account.
    void addAccount(const QString& login, const QString& password, const QIfPtr<FakeAccountUser>& user);
    int checks() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QPair<QString, QIfPtr<FakeAccountUser>>> m_accounts;
    int m_checks = 0;
};
