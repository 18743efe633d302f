#include "qrtspsessionmanager.h"

#include "qassert.h"
#include "qnetworkrtspsessionstatenotify.h"

int QRtspSessionManager::createSession(const QRtspSessionOptions& options)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    int id = 0;
    while (id < m_sessions.size() && m_sessions[id].state != IfNetworkRtsp::Closed)
        ++id;
    if (id == m_sessions.size())
        m_sessions.append(Slot());
    m_sessions[id].options = options;
    m_sessions[id].state = IfNetworkRtsp::Created;
    announce(id);
    return id;
}

bool QRtspSessionManager::closeSession(int sessionId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (sessionId < 0 || sessionId >= m_sessions.size())
        return false;
    Slot& slot = m_sessions[sessionId];
    if (slot.state == IfNetworkRtsp::Closed || slot.state == IfNetworkRtsp::Closing)
        return false;
    slot.state = IfNetworkRtsp::Closing;
    announce(sessionId);
    return true;
}

void QRtspSessionManager::sessionClosed(int sessionId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Q_ASSERTL(isSessionCreated(sessionId));
    if (!Q_ASSERTL(sessionState(sessionId) == IfNetworkRtsp::Closing))
        return;
    m_sessions[sessionId] = m_default;
    announce(sessionId);
}

void QRtspSessionManager::announceConnection(int sessionId, const QString& error)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A closing session's failures are its own ending, not the camera's.
    if (sessionState(sessionId) != IfNetworkRtsp::Created)
        return;
    const QIfPtr<QNetworkRtspSessionConnectionNotify> message(
        new QNetworkRtspSessionConnectionNotify(sessionId, error));
    m_notify.notify(message.get(), sessionId);
}

QRtspSessionOptions QRtspSessionManager::sessionOptions(int sessionId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (sessionId < 0 || sessionId >= m_sessions.size())
        return m_default.options;
    return m_sessions[sessionId].options;
}

int QRtspSessionManager::sessionState(int sessionId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (sessionId < 0 || sessionId >= m_sessions.size())
        return IfNetworkRtsp::Closed;
    return m_sessions[sessionId].state;
}

bool QRtspSessionManager::isSessionCreated(int sessionId) const
{
    return sessionState(sessionId) != IfNetworkRtsp::Closed;
}

bool QRtspSessionManager::anyCreated(int first, int last) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (int id = first; id <= last; ++id)
        if (isSessionCreated(id))
            return true;
    return false;
}

int QRtspSessionManager::count() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_sessions.size();
}

void QRtspSessionManager::announce(int sessionId)
{
    if (!Q_ASSERTL(sessionId >= 0 && sessionId < m_sessions.count()))
        return;
    const QIfPtr<QNetworkRtspSessionStateNotify> message(
        new QNetworkRtspSessionStateNotify(sessionId, m_sessions[sessionId].state));
    m_notify.notify(message.get(), sessionId);
}
