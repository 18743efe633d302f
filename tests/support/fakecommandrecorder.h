#pragma once

#include "ifmsg.h"
#include "interfaces/ifobjectproxyobserver.h"
#include "interfaces/ifobjectproxyservice.h"

#include <QtCore/QList>

#include <mutex>

// A provider that keeps every message its object receives (one reference each) and completes each
// command at once with the status chosen by the test (success unless set; 0 leaves it pending).
class FakeCommandRecorder : public IfObjectProxyObserver
{
public:
    FakeCommandRecorder() = default;
    ~FakeCommandRecorder() override { disconnect(); }
    FakeCommandRecorder(const FakeCommandRecorder&) = delete;
    FakeCommandRecorder& operator=(const FakeCommandRecorder&) = delete;

    void deliver(IfMsgBase* message) override
    {
        if (!message)
            return;
        int status = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages << QIfPtr<IfMsgBase>(message);
            status = m_status;
        }
        if (status != 0 && message->isCommand())
            message->setError(status);
    }
    bool connectEx(IfObjectManager*, const QString&) override { return false; }
    bool connect(IfObjectProxyService* service) override
    {
        if (!service || m_service || !service->connect(this))
            return false;
        m_service = QIfPtr<IfObjectProxyService>(service);
        return true;
    }
    bool disconnect() override
    {
        if (!m_service)
            return false;
        m_service->disconnect();
        m_service.reset();
        return true;
    }

    void setStatus(int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
    }
    QList<QIfPtr<IfMsgBase>> messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // The received messages of interface I, in arrival order.
    template <class I> QList<QIfPtr<I>> received() const
    {
        QList<QIfPtr<I>> typed;
        for (const QIfPtr<IfMsgBase>& message : messages())
            if (QIfPtr<I> t = message.query<I>())
                typed << t;
        return typed;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.clear();
    }

private:
    mutable std::mutex m_mutex;
    QList<QIfPtr<IfMsgBase>> m_messages;
    int m_status = IfCmdBase::Success;
    QIfPtr<IfObjectProxyService> m_service;
};
