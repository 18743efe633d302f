#pragma once

#include "ifuserex.h"

// The user of an anonymous request from another machine (the installation allowed anonymous access
// and has no user manager): a peer without any right and without the administrator flag, so it
// passes no access check and sees only what such a user may see.
class HttpAnonymousUser : public QRefCounted<IfUserEx>
{
public:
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
        return key == QLatin1String("name") ? QVariant(QStringLiteral("anonymous")) : QVariant();
    }
};
