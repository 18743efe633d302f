#pragma once

#include <QtCore/QString>

class IfMsgBase;
class IfObjectManager;
class IfObjectProxyService;

// What a module attaches to a named object's proxy as its service.
class IfObjectProxyObserver
{
public:
    // Called by the proxy on the sender's thread, under the proxy's lock.
    virtual void deliver(IfMsgBase* message) = 0;
    virtual ~IfObjectProxyObserver() = default;
    // Finds the named object in the registry and connects to its service side.
    virtual bool connectEx(IfObjectManager* objects, const QString& name) = 0;
    virtual bool disconnect() = 0;
    virtual bool connect(IfObjectProxyService* service) = 0;
};
