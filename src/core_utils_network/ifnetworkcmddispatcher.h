#pragma once

#include "ifmsg.h"

#include <QtCore/QString>

// Delivers single commands and notifications to servers over connections of their own.
class IfNetworkCmdDispatcher
{
public:
    virtual ~IfNetworkCmdDispatcher() = default;
    // loginMode 0: command-server login; 1: recorder login. An empty user means no login.
    virtual void post(const QString& objectName, IfMsgBase* msg, const QString& address, int port,
        const QString& user, const QString& password, int timeoutMsec, int loginMode, int reserved) = 0;
};
