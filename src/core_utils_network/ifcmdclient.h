#pragma once
#include "general/qcmdservermessages.h"
#include "users/quserrecords.h"

#include <QtCore/QString>

class IfNotify;

// The state of a command client's connection, readable from any thread.
class IfCmdClient
{
public:
    enum State { Disconnected = 0, Connecting = 1, Logging = 2, Initializing = 3, Connected = 4, Error = 5 };
    enum ErrorCode { NoError = 0, NetworkError = 1, AuthorizationError = 2, UserBlockedError = 3 };

    virtual QString id() const = 0;
    virtual int state() const = 0;
    virtual int error() const = 0;
    virtual QString statusText() const = 0;
    virtual IfNotify* notifier() = 0;
    virtual QNetLoginStatusData loginStatusData() const = 0;
    // The account the server gave with its login status: the user record and its group record
    // (both empty when the server gave none or what it gave did not read).
    virtual QUserData userRecord() const = 0;
    virtual QUserGroupData groupRecord() const = 0;
    // The account the client logs in with (login, password, authType).
    virtual QNetLoginData loginData() const = 0;
    virtual ~IfCmdClient() = default;
};
