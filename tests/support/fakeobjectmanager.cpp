#include "fakeobjectmanager.h"

#include "interfaces/ifobjectproxyobserver.h"
#include "testmessages.h"

bool FakeObjectProxy::queryInterface(const QGuid& iid, void** out)
{
    if (out && iid == IfObjectProxy::IID) {
        *out = static_cast<IfObjectProxy*>(&m_consumer);
        addRef();
        return true;
    }
    if (!qLookupInterface<IfObjectProxyService, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool FakeObjectProxy::connect(IfObjectProxyObserver* observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!observer || m_observer)
        return false;
    m_observer = observer;
    ++m_stateChanges;
    m_state.notify(nullptr, 1);
    return true;
}

bool FakeObjectProxy::disconnect()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_observer)
        return false;
    m_observer = nullptr;
    ++m_stateChanges;
    m_state.notify(nullptr, 0);
    return true;
}

bool FakeObjectProxy::send(IfMsgBase* message)
{
    if (!message)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_observer) {
        m_observer->deliver(message);
        return true;
    }
    if (message->isCommand())
        message->setError(IfCmdBase::NoObject);
    return false;
}

void FakeObjectProxy::dropObserver()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_observer = nullptr;
}

IfObjectProxyObserver* FakeObjectProxy::observer() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_observer;
}

int FakeObjectProxy::stateChanges() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_stateChanges;
}

int FakeObjectProxy::initStateCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_initStates;
}

int FakeObjectProxy::postCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_posts;
}

bool FakeObjectProxy::Consumer::post(IfMsg* message)
{
    if (!message)
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_owner->m_lock);
        ++m_owner->m_posts;
    }
    // Outside the lock, as subscribers may send to the object from their callbacks.
    m_owner->m_messages.notify(message, 0);
    return true;
}

void FakeObjectProxy::Consumer::initState()
{
    const QIfPtr<IfTestNotify> request = createTestMessage<QTestNotify>();
    request->data().code = InitStateCode;
    request->data().text = QStringLiteral("InitObjectStateMsg");
    std::lock_guard<std::recursive_mutex> lock(m_owner->m_lock);
    ++m_owner->m_initStates;
    if (m_owner->m_observer)
        m_owner->m_observer->deliver(request.get());
}

bool FakeObjectManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
}

bool FakeObjectManager::object(const QString& name, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    QIfPtr<FakeObjectProxy> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // "object.vca.counters" falls back to "object.vca" and then "object".
        if (m_createOnLookup && !name.isEmpty() && !m_objects.contains(name))
            m_objects.insert(name, QIfPtr<FakeObjectProxy>(new FakeObjectProxy(name)));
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

QIfPtr<FakeObjectProxy> FakeObjectManager::add(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QIfPtr<FakeObjectProxy>& entry = m_objects[name];
    if (!entry)
        entry.reset(new FakeObjectProxy(name));
    return entry;
}

void FakeObjectManager::remove(const QString& name)
{
    QIfPtr<FakeObjectProxy> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        removed = m_objects.take(name);
    }
}

QIfPtr<FakeObjectProxy> FakeObjectManager::proxy(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_objects.value(name);
}

void FakeObjectManager::setCreateOnLookup(bool create)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_createOnLookup = create;
}
