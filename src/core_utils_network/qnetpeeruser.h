#pragma once
#include "ifuserex.h"

// The user stamped on what a connection delivers while the peer has no account of its own here: a
// command client's server, or a command-server client that has not logged in yet. It has no rights,
// so nothing it sends can pass an access check.
class QNetPeerUser : public QRefCounted<IfUserEx>
{
public:
    explicit QNetPeerUser(const QString& name = QString())
        : m_name(name)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUserEx, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool isAdmin(const QString&) const override { return false; }
    bool hasRight(const QString&, const QString&, int) const override { return false; }
    QVariant value(const QString& key) const override
    {
        return key == QLatin1String("name") ? QVariant(m_name) : QVariant();
    }

private:
    const QString m_name;
};
