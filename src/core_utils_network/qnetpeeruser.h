#pragma once
#include "auth/qnorightsuser.h"

// The user stamped on what a connection delivers while the peer has no account of its own here: a
// command client's server, or a command-server client that has not logged in yet. It has no rights,
// so nothing it sends can pass an access check.
class QNetPeerUser : public QNoRightsUser
{
public:
    explicit QNetPeerUser(const QString& name = QString())
        : QNoRightsUser(name)
    {
    }
};
