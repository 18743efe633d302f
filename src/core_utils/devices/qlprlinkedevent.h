#pragma once

#include "callbacks/qcorecallback.h"

#include <QtCore/QHash>
#include <QtCore/QString>

class IfIoManager;
class IfLprGetLinkedEvent;
class IfObjectManager;
class IfObjectProxy;

// Asks a device's plate-recognition object which plate a camera saw at the moment of another event,
// and hands each finished "LprGetLinkedEvent" command to its owner. Requests are sent from the
// owner's thread and completions arrive on the owner's queue, so the table is touched on one thread.
class QLprLinkedEvent
{
public:
    class Handler
    {
    public:
        virtual ~Handler() = default;
        // On the owner's queue, once per command, whatever its status.
        virtual void lprLinkedEventFinished(IfLprGetLinkedEvent* cmd) = 0;
    };

    // Without the device's "object.lpr" the object sends nothing. owner may be null.
    QLprLinkedEvent(IfObjectManager* objects, IfIoManager* messages, IfTaskQueue* queue,
        const QString& device, Handler* owner);
    ~QLprLinkedEvent();
    QLprLinkedEvent(const QLprLinkedEvent&) = delete;
    QLprLinkedEvent& operator=(const QLprLinkedEvent&) = delete;

    // False when there is no plate-recognition object or the command cannot be created.
    bool request(int channel, int requestChannel, const QString& requestType, qint64 requestId, qint64 time,
        const QString& message);

    bool hasObject() const { return m_lprProxy != nullptr; }
    // Commands sent and not finished yet.
    int pending() const { return m_cmds.size(); }

    // "<request channel>_<request identifier>"
    static QString commandKey(int requestChannel, qint64 requestId);

private:
    void completed(const QString& cmdId);

    IfObjectManager* const m_objects;
    IfIoManager* const m_messages;
    Handler* const m_owner;
    IfObjectProxy* m_lprProxy = nullptr;
    QCoreCallback m_callbacks;
    QHash<QString, QIfPtr<IfLprGetLinkedEvent>> m_cmds;
};
