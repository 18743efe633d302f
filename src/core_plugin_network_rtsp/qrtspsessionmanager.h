#pragma once

#include "ifnetworkrtsp.h"
#include "qnotify.h"

#include <QtCore/QVector>

#include <mutex>

// The table of RTSP sessions: slot i is session number i with its options and state. Slots are
// reused once closed and the table only grows. Every change is announced on the notifier while the
// lock is held, so observers see the changes in order.
class QRtspSessionManager
{
public:
    QRtspSessionManager() = default;
    QRtspSessionManager(const QRtspSessionManager&) = delete;
    QRtspSessionManager& operator=(const QRtspSessionManager&) = delete;

    int createSession(const QRtspSessionOptions& options);
    bool closeSession(int sessionId);
    // Called by the session once it has shut down; frees the slot.
    void sessionClosed(int sessionId);
    QRtspSessionOptions sessionOptions(int sessionId) const;
    int sessionState(int sessionId) const;
    bool isSessionCreated(int sessionId) const;
    // Tells the notifier's observers what a created session's connection came to (see
    // IfNetworkRtspSessionConnectionNotify); nothing for a session that is closing or closed.
    void announceConnection(int sessionId, const QString& error);
    // Whether any session of first..last is not closed.
    bool anyCreated(int first, int last) const;
    int count() const;
    IfNotify* notifier() { return &m_notify; }

private:
    struct Slot
    {
        QRtspSessionOptions options;
        int state = IfNetworkRtsp::Closed;
    };
    void announce(int sessionId);

    mutable std::recursive_mutex m_lock;
    QNotify m_notify;
    QVector<Slot> m_sessions;
    const Slot m_default {};
};
