#pragma once

#include "ifnetworkrtsp.h"

// The announcement of one session's state change.
class QNetworkRtspSessionStateNotify : public QRefCounted<IfNetworkRtspSessionStateNotify>
{
public:
    QNetworkRtspSessionStateNotify(int sessionId, int state)
        : m_sessionId(sessionId)
        , m_state(state)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfNetworkRtspSessionStateNotify, IfUnknownObject, IfUnknownInterface>(
                this, iid, out))
            return false;
        addRef();
        return true;
    }
    int sessionId() const override { return m_sessionId; }
    int state() const override { return m_state; }

private:
    const int m_sessionId;
    const int m_state;
};

// The announcement of what one session's connection came to.
class QNetworkRtspSessionConnectionNotify : public QRefCounted<IfNetworkRtspSessionConnectionNotify>
{
public:
    QNetworkRtspSessionConnectionNotify(int sessionId, const QString& error)
        : m_sessionId(sessionId)
        , m_error(error)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfNetworkRtspSessionConnectionNotify, IfUnknownObject, IfUnknownInterface>(
                this, iid, out))
            return false;
        addRef();
        return true;
    }
    int sessionId() const override { return m_sessionId; }
    QString error() const override { return m_error; }

private:
    const int m_sessionId;
    const QString m_error;
};
