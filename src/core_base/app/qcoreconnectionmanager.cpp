#include "app/qcoreconnectionmanager.h"

QCoreConnectionManager::QCoreConnectionManager(IfTaskQueue* thread, QCoreConnectionManagerObserver* observer)
    : m_function(thread)
    , m_observer(observer)
{
    Q_ASSERTL(thread);
}

bool QCoreConnectionManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfConnectionManager, IfUnknownInterface>(this, iid, out);
}

bool QCoreConnectionManager::connect(const QString& id, const QString& login, const QString& password)
{
    Q_ASSERTL(state() == Disconnected);
    return m_function.call<QCoreConnectionManager, const QString&, const QString&, const QString&>(
        this, &QCoreConnectionManager::connectStep, id, login, password);
}

bool QCoreConnectionManager::connectStep(const QString& id, const QString& login, const QString& password)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_state != Disconnected)
            return false;
        m_state = Connected;
        m_id = id;
        m_login = login;
        m_password = password;
    }
    if (m_observer)
        m_observer->connected();
    m_connected.notify(nullptr, 0);
    m_stateChanged.notify(nullptr, 0);
    return true;
}

bool QCoreConnectionManager::disconnect()
{
    Q_ASSERTL(state() == Connected);
    return m_function.call(this, &QCoreConnectionManager::disconnectStep);
}

bool QCoreConnectionManager::disconnectStep()
{
    if (state() != Connected)
        return false;
    m_disconnecting.notify(nullptr, 0);
    if (m_observer)
        m_observer->disconnecting();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_state = Disconnected;
        m_id.clear();
    }
    m_stateChanged.notify(nullptr, 0);
    return true;
}

QString QCoreConnectionManager::login() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_login;
}

QString QCoreConnectionManager::password() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_password;
}

bool QCoreConnectionManager::isConnected() const { return state() == Connected; }

QString QCoreConnectionManager::id() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_id;
}

IfConnectionManager::State QCoreConnectionManager::state() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}
