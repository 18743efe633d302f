#pragma once

#include "auth/qnorightsuser.h"

// The user of an anonymous request from another machine (the installation allowed anonymous access
// and has no user manager): a peer without any right and without the administrator flag, so it
// passes no access check and sees only what such a user may see.
class HttpAnonymousUser : public QNoRightsUser
{
public:
    HttpAnonymousUser()
        : QNoRightsUser(QStringLiteral("anonymous"))
    {
    }
};
