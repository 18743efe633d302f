#pragma once

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QString>

// The listener's state texts: written on the server thread, read by the plugin on the main thread.
class QHttpServerState
{
public:
    void set(const QString& state1, const QString& state2)
    {
        QMutexLocker lock(&m_mutex);
        m_state1 = state1;
        m_state2 = state2;
    }
    void setState2(const QString& state2)
    {
        QMutexLocker lock(&m_mutex);
        m_state2 = state2;
    }
    void get(QString* state1, QString* state2) const
    {
        QMutexLocker lock(&m_mutex);
        if (state1)
            *state1 = m_state1;
        if (state2)
            *state2 = m_state2;
    }
    QString state1() const
    {
        QMutexLocker lock(&m_mutex);
        return m_state1;
    }
    QString state2() const
    {
        QMutexLocker lock(&m_mutex);
        return m_state2;
    }

private:
    mutable QMutex m_mutex;
    QString m_state1 = "HTTP server turned off.";
    QString m_state2;
};
