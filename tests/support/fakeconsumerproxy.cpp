#include "fakeconsumerproxy.h"

bool FakeConsumerProxy::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfObjectProxy, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

void FakeConsumerProxy::send(IfMsgBase* message)
{
    if (!message)
        return;
    int answer = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_keep)
            m_sent << QIfPtr<IfMsgBase>(message);
        ++m_sentCount;
        answer = m_answer;
    }
    if (answer != IfCmdBase::Ready && message->isCommand())
        message->setError(answer);
}

bool FakeConsumerProxy::post(IfMsg* message)
{
    if (!message)
        return false;
    m_messages.notify(message, 0);
    return true;
}

void FakeConsumerProxy::setAnswer(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = status;
}

void FakeConsumerProxy::setKeep(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keep = keep;
}

int FakeConsumerProxy::sentCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sentCount;
}

QList<QIfPtr<IfMsgBase>> FakeConsumerProxy::sent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

bool FakeConsumerObjects::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
}

bool FakeConsumerObjects::object(const QString& name, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    QIfPtr<FakeConsumerProxy> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lookups << name;
        QString key = name;
        while (!key.isEmpty()) {
            found = m_objects.value(key);
            if (found)
                break;
            const int dot = key.lastIndexOf(QLatin1Char('.'));
            if (dot < 0)
                break;
            key.truncate(dot);
        }
    }
    return found && found->queryInterface(iid, out);
}

QIfPtr<FakeConsumerProxy> FakeConsumerObjects::add(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QIfPtr<FakeConsumerProxy>& entry = m_objects[name];
    if (!entry)
        entry.reset(new FakeConsumerProxy(name));
    return entry;
}

QStringList FakeConsumerObjects::lookups() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lookups;
}
