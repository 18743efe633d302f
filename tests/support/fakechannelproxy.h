#pragma once

#include "ifmsg.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyobserver.h"
#include "interfaces/ifobjectproxyservice.h"
#include "qnotify.h"

#include <atomic>
#include <mutex>
#include <set>

// What every fake channel object shares: one reference-counted object with a consumer face
// (IfObjectProxy and Consumer) and a provider face (IfObjectProxyService and Service), at most one
// bound observer, and sent messages handed to it on the sender's thread. A face or interface can be
// hidden to play an object that lacks it.
template <class Consumer, class Service> class FakeChannelProxy : public Consumer, public Service
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        if (isHidden(iid))
            return false;
        if (iid == IfUnknownObject::IID || iid == IfObjectProxy::IID || iid == Consumer::IID)
            *out = static_cast<Consumer*>(this);
        else if (iid == IfObjectProxyService::IID || iid == Service::IID)
            *out = static_cast<Service*>(this);
        if (!*out)
            return false;
        addRef();
        return true;
    }
    bool addRef() override { return m_refCount.fetch_add(1) + 1 != 0; }
    int release() override
    {
        if (m_refCount.fetch_sub(1) - 1 != 0)
            return 1;
        delete this;
        return 0;
    }
    int refCount() const override { return m_refCount.load(); }

    // IfObjectProxy
    bool isConnected() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_observer != nullptr;
    }
    IfNotify* connectionNotify() override { return &m_connection; }
    void send(IfMsgBase* message) override
    {
        if (!message)
            return;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_observer)
            m_observer->deliver(message);
        else if (message->isCommand())
            message->setError(IfCmdBase::NoObject);
    }
    IfNotify* messageNotify() override { return &m_messages; }
    bool post(IfMsg* message) override
    {
        if (!message)
            return false;
        m_messages.notify(message, 0);
        return true;
    }
    void initState() override { }

    // IfObjectProxyService
    bool connect(IfObjectProxyObserver* observer) override
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            if (!observer || m_observer)
                return false;
            m_observer = observer;
            ++m_connects;
        }
        m_connection.notify(nullptr, 0);
        return true;
    }
    bool disconnect() override
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            if (!m_observer)
                return false;
            m_observer = nullptr;
            ++m_disconnects;
        }
        m_connection.notify(nullptr, 0);
        return true;
    }

    // Test controls.
    void hide(const QGuid& iid)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_hidden.insert(iid);
    }
    IfObjectProxyObserver* observer() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_observer;
    }
    int connects() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_connects;
    }
    int disconnects() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_disconnects;
    }
    IfObjectProxyService* service() { return static_cast<Service*>(this); }
    IfObjectProxy* proxy() { return static_cast<Consumer*>(this); }

protected:
    FakeChannelProxy() = default;
    ~FakeChannelProxy() override = default;

    bool isHidden(const QGuid& iid) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_hidden.count(iid) != 0;
    }

    mutable std::recursive_mutex m_lock;

private:
    std::atomic<int> m_refCount { 0 };
    IfObjectProxyObserver* m_observer = nullptr;
    int m_connects = 0;
    int m_disconnects = 0;
    std::set<QGuid> m_hidden;
    QNotify m_connection;
    QNotify m_messages;
};
