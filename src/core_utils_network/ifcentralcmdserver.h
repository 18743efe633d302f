#pragma once
#include "ifcmdsocket.h"

#include <QtCore/QList>

class IfNotify;

// What other threads may ask a command server: the connections of its logged-in clients, and a
// notifier fired after every login and every closed client.
class IfCentralCmdServer
{
public:
    virtual ~IfCentralCmdServer() = default;
    // Each socket with one reference for the caller.
    virtual QList<IfCmdSocket*> loggedSockets() = 0;
    virtual IfNotify* notifier() = 0;
};
