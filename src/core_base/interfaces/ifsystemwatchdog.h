#pragma once

#include <QtCore/QString>

class IfTaskQueue;

// Watches threads (a heartbeat task each must run within its timeout) and long blocking operations
// (bracketed by begin and end). Any thread may call; owned by the engine root, never released.
class IfSystemWatchdog
{
public:
    virtual ~IfSystemWatchdog() = default;

    // timeoutSec 0 or less: "systemWatchdog.threadTimeoutSec". Registering a queue again replaces its entry.
    virtual void addThread(IfTaskQueue* queue, const QString& name, int timeoutSec) = 0;
    virtual void removeThread(IfTaskQueue* queue) = 0;
    // timeoutSec 0 or less: "systemWatchdog.operationTimeoutSec". A name begun again starts anew.
    virtual void beginOperation(const QString& name, int timeoutSec) = 0;
    // Reports an operation that took longer than its timeout; an unknown name does nothing.
    virtual void endOperation(const QString& name) = 0;
};
