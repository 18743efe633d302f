#include "devices/qlprlinkedevent.h"

#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "lpr/qlprmessages.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"

QLprLinkedEvent::QLprLinkedEvent(IfObjectManager* objects, IfIoManager* messages, IfTaskQueue* queue,
    const QString& device, Handler* owner)
    : m_objects(objects)
    , m_messages(messages)
    , m_owner(owner)
    , m_callbacks(queue)
{
    // Completions must reach the owner's thread; without its queue nothing is sent.
    if (!Q_ASSERTL(queue) || !Q_ASSERTL(m_objects))
        return;
    const QConfigItemInfo itemInfo(QStringLiteral("object.lpr"), device);
    Q_VERIFY(m_objects->object(itemInfo.name(), &m_lprProxy));
}

QLprLinkedEvent::~QLprLinkedEvent()
{
    // The callbacks first: they point into the commands' notifiers.
    m_callbacks.disconnectAll();
    m_cmds.clear();
    if (m_lprProxy)
        m_lprProxy->release();
}

QString QLprLinkedEvent::commandKey(int requestChannel, qint64 requestId)
{
    return QStringLiteral("%1_%2").arg(requestChannel).arg(requestId);
}

bool QLprLinkedEvent::request(int channel, int requestChannel, const QString& requestType, qint64 requestId,
    qint64 time, const QString& message)
{
    if (!m_lprProxy || !m_messages || !m_callbacks.queue())
        return false;
    QIfPtr<IfLprGetLinkedEvent> cmd;
    if (!m_messages->create(cmd.out()) || !cmd)
        return false;
    QLprGetLinkedEventReq& req = cmd->req();
    req.time = time;
    req.channel = channel;
    req.requestId = requestId;
    req.requestChannel = requestChannel;
    req.requestType = requestType;
    req.message = message;

    const QString cmdId = commandKey(requestChannel, requestId);
    if (!Q_ASSERTL(!m_cmds.contains(cmdId))) {
        // The replaced command is forgotten; its callback goes with it, as it points into the
        // notifier of a command this table no longer keeps alive.
        const QIfPtr<IfLprGetLinkedEvent> replaced = m_cmds.take(cmdId);
        m_callbacks.disconnect(replaced->notifier());
    }
    m_callbacks.connectEmpty(cmd->notifier(), this, &QLprLinkedEvent::completed, cmdId);
    m_cmds.insert(cmdId, cmd);
    m_lprProxy->send(cmd.get());
    return true;
}

void QLprLinkedEvent::completed(const QString& cmdId)
{
    if (!Q_ASSERTL(m_cmds.contains(cmdId)))
        return;
    const QIfPtr<IfLprGetLinkedEvent> cmd = m_cmds.value(cmdId);
    // A firing without a completion leaves the command waiting.
    if (!cmd->isFinished())
        return;
    // Out of the table before the owner hears of it: the owner may send again under the same key,
    // or destroy this object, from inside its handler.
    m_cmds.remove(cmdId);
    m_callbacks.disconnect(cmd->notifier());
    if (m_owner)
        m_owner->lprLinkedEventFinished(cmd.get());
}
