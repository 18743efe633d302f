#pragma once

#include "general/qchannelstatemessages.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyobserver.h"
#include "interfaces/ifobjectproxyservice.h"
#include "qassert.h"
#include "qnotify.h"
#include "texts/qparamstring.h"

#include <mutex>

// What every runtime object shares: a consumer face If (from IfObjectProxy) and a provider face
// IfService (from IfObjectProxyService) on one object with one reference count, which the concrete
// class supplies. At most one provider is bound, as a plain observer pointer: it unbinds before it
// goes away. Every message passing through carries the object's name (the first one attached stays).
template <class If, class IfService> class QObjectProxyBase : public If, public IfService
{
public:
    QObjectProxyBase(const QObjectProxyBase&) = delete;
    QObjectProxyBase& operator=(const QObjectProxyBase&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        if (iid == IfUnknownObject::IID || iid == IfObjectProxy::IID || iid == If::IID)
            *out = static_cast<If*>(this);
        else if (iid == IfObjectProxyService::IID || iid == IfService::IID)
            *out = static_cast<IfService*>(this);
        else
            return false;
        static_cast<If*>(this)->addRef();
        return true;
    }

    // IfObjectProxy
    bool isConnected() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_observer != nullptr;
    }
    IfNotify* connectionNotify() override { return &m_connection; }
    IfNotify* messageNotify() override { return &m_messages; }

    // A consumer's command or message for the provider; without one a command completes with 10.
    void send(IfMsgBase* message) override
    {
        std::unique_lock<std::recursive_mutex> lock(m_lock);
        if (message)
            message->setObject(m_name.get());
        if (!m_observer) {
            lock.unlock();
            if (message)
                message->setError(IfCmdBase::NoObject);
            return;
        }
        // The observer runs the handler right here when the sender is on the provider's thread; the
        // lock is recursive, so the handler may call back into the object.
        if (message && !interceptSend(message))
            m_observer->deliver(message);
    }

    // A provider's notification for every subscriber; reaches them also while no provider is bound.
    bool post(IfMsg* message) override
    {
        if (!message)
            return false;
        message->setObject(m_name.get());
        if (interceptPost(message))
            return false;
        m_messages.notify(message, 0);
        return true;
    }

    void initState() override
    {
        const QIfPtr<IfInitObjectStateMsg> message = createInitObjectStateMsg(0);
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_observer) {
            message->setObject(m_name.get());
            m_observer->deliver(message.get());
        } else {
            message->setError(IfCmdBase::NoObject);
        }
    }

    // IfObjectProxyService
    bool connect(IfObjectProxyObserver* observer) override
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            if (!observer || m_observer)
                return false;
            m_observer = observer;
            onConnected();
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
            onDisconnected();
            m_observer = nullptr;
        }
        m_connection.notify(nullptr, 0);
        return true;
    }

    QString objectName() const { return m_name->value(); }

protected:
    explicit QObjectProxyBase(const QString& name)
        : m_name(new QParamString(name))
    {
    }
    ~QObjectProxyBase() override { Q_ASSERTL(m_observer == nullptr); }

    // Called with the lock held right after a provider was bound.
    virtual void onConnected() { }
    // Called with the lock held right before the provider is unbound.
    virtual void onDisconnected() { }
    // Every posted message, name attached; true swallows it.
    virtual bool interceptPost(IfMsg*) { return false; }
    // Every message sent while a provider is bound, with the lock held; true keeps it from the
    // provider.
    virtual bool interceptSend(IfMsgBase*) { return false; }

    mutable std::recursive_mutex m_lock;
    QNotify m_connection;
    QNotify m_messages;
    const QIfPtr<QParamString> m_name;
    IfObjectProxyObserver* m_observer = nullptr;
};
