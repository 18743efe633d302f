#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QAction;

// Short messages for the operator outside any dialog, queued and shown one at a time in the message
// dialog, each optionally with an action; alerts go ahead of ordinary messages.
class MessageCenterInterface
{
public:
    virtual void show(const QString& message) = 0;
    virtual void show(const QString& message, const QString& actionName, bool alert) = 0;
    // The centre takes the action over.
    virtual void show(const QString& message, QAction* action, bool alert) = 0;
    virtual int messageCount() = 0;

protected:
    ~MessageCenterInterface() = default;
};

#define MessageCenterInterface_iid "com.vesko.Hux.MessageCenterInterface/1.0"
Q_DECLARE_INTERFACE(MessageCenterInterface, MessageCenterInterface_iid)
