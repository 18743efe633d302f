#include "qnetworkcmddispatcher.h"

#include "ifapp.h"
#include "interfaces/ifcmdline.h"
#include "ifnetworkplugin.h"
#include "qassert.h"
#include "qnetworkcmddispatcherplugin.h"

namespace {

int queueCountOption(IfApp* app)
{
    IfCmdLine* options = app ? app->cmdLine() : nullptr;
    const int count = options ? options->value(QStringLiteral("networkCmdQueues"), 2).toInt() : 2;
    // No queue at all would leave every item waiting for ever.
    return qMax(1, count);
}

} // namespace

QNetworkCmdDispatcher::QNetworkCmdDispatcher(IfApp* app)
    : m_queues(queueCountOption(app))
    , m_plugin(new QNetworkCmdDispatcherPlugin(app, this, m_queues.size()))
{
    if (IfNetworkManager* network = app ? app->network() : nullptr)
        network->addPlugin(m_plugin.get());
}

QNetworkCmdDispatcher::~QNetworkCmdDispatcher()
{
    m_plugin.reset();
}

void QNetworkCmdDispatcher::post(const QString& objectName, IfMsgBase* msg, const QString& address, int port,
    const QString& user, const QString& password, int timeoutMsec, int loginMode, int reserved)
{
    // An item without a message would stop its queue until the next post.
    if (!Q_ASSERTL(msg))
        return;
    int queue = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        queue = m_next;
        m_next = (m_next + 1) % m_queues.size();
        if (!Q_ASSERTL(queue < m_queues.size()))
            return;
        m_queues[queue].append(QNetworkCmdItem { objectName, QIfPtr<IfMsgBase>(msg), address, port, user, password,
            timeoutMsec, loginMode, reserved });
    }
    m_notify.notify(nullptr, queue);
}

bool QNetworkCmdDispatcher::hasItems(int queue) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!Q_ASSERTL(queue >= 0 && queue < m_queues.size()))
        return false;
    return !m_queues[queue].isEmpty();
}

QNetworkCmdItem QNetworkCmdDispatcher::take(int queue)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!Q_ASSERTL(queue >= 0 && queue < m_queues.size()) || !Q_ASSERTL(!m_queues[queue].isEmpty()))
        return QNetworkCmdItem();
    return m_queues[queue].takeFirst();
}
