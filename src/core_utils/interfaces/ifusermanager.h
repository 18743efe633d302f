#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// The user register an installation may add as the engine plugin "UserManager". The HTTP API asks it
// to check Basic credentials; without it the API serves nobody unless anonymous access is switched on.
class IfUserManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{E7BB260C-E4BA-4E0F-9D28-4D64D1737E73}")

    // True when the credentials are valid; *user (which must be null) then receives the user object
    // with one reference for the caller. The object answers IfUserEx.
    virtual bool authenticate(const QString& login, const QString& password, IfUnknownObject** user) = 0;
};
