#pragma once

#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyobserver.h"
#include "interfaces/ifobjectproxyservice.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "tasks/qcoretask.h"
#include "qnotify.h"
#include "callbacks/qobjectproxyobserverhandler.h"

#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

// Attaches a module to a named object's proxy as its service: every message sent to the object is
// moved to the module's task queue, given to the handler registered for its interface after the
// sender's rights are checked, and a command that no handler takes completes with status 9.
// Owners register their handlers before they connect; registration is not synchronised with
// processing.
template <class K> class QObjectProxyObserverT : public IfObjectProxyObserver
{
public:
    using Handler = IfObjectProxyObserverHandler<K>;

    // filter (may be null, not owned) is consulted for every command a handler accepts.
    QObjectProxyObserverT(
        IfTaskQueue* queue, const QString& device, const K& key, QObjectProxyObserverFilter* filter = nullptr)
        : m_key(key)
        , m_device(device)
        , m_filter(filter)
        , m_task(queue)
        , m_queue(queue)
    {
        Q_ASSERTL(queue);
        m_task.set(this, &QObjectProxyObserverT::process);
    }
    ~QObjectProxyObserverT() override
    {
        // Unbound first: a delivery from another thread runs under the proxy's lock, so once the proxy
        // has let go none is in progress and none can reach the task that cancel frees.
        disconnect();
        m_task.cancel();
        m_handlers.clear();
        m_proxy.reset();
    }
    QObjectProxyObserverT(const QObjectProxyObserverT&) = delete;
    QObjectProxyObserverT& operator=(const QObjectProxyObserverT&) = delete;

    // Registering for IfCmdBase makes the catch-all of commands, for IfMsgBase the catch-all of
    // every message. False when If already has a handler.
    template <class If, class T, class U> bool registerHandler(T* object, void (U::*method)(K, If*))
    {
        Q_ASSERTL(object != nullptr);
        return add<If>(std::make_unique<QObjectProxyObserverHandler<K, U, If>>(object, method));
    }
    template <class If, class T, class U> bool registerHandlerForAdmin(T* object, void (U::*method)(K, If*))
    {
        Q_ASSERTL(object != nullptr);
        return add<If>(std::make_unique<QObjectProxyObserverHandlerAdmin<K, U, If>>(object, method));
    }
    template <class If, class T, class U> bool registerHandlerForChannel(T* object, void (U::*method)(K, If*))
    {
        Q_ASSERTL(object != nullptr);
        return add<If>(std::make_unique<QObjectProxyObserverHandlerChannel<K, U, If>>(object, method));
    }
    // The right of another channel than the observer's own, given by type and number.
    template <class If, class T, class U>
    bool registerHandlerForChannel(
        const QString& channelType, int channelNumber, T* object, void (U::*method)(K, If*))
    {
        Q_ASSERTL(object != nullptr);
        return add<If>(std::make_unique<QObjectProxyObserverHandlerChannelCustom<K, U, If>>(
            channelType, channelNumber, object, method));
    }
    template <class If, class T, class U>
    bool registerHandlerForUserWithRight(const QString& right, T* object, void (U::*method)(K, If*))
    {
        Q_ASSERTL(object != nullptr);
        return add<If>(std::make_unique<QObjectProxyObserverHandlerRight<K, U, If>>(right, object, method));
    }

    template <class If, class T, class U> bool registerHandlerForDeviceUser(T* object, void (U::*method)(K, If*))
    {
        Q_ASSERTL(object != nullptr);
        return add<If>(std::make_unique<QObjectProxyObserverHandlerDevice<K, U, If>>(object, method));
    }
    // Whether If has a handler.
    template <class If> bool isRegistered() const { return m_handlers.count(If::IID) != 0; }
    // Deletes every handler; messages still waiting then find none (a command completes with 9).
    // On the queue's thread, or while nothing is bound.
    void removeAllHandlers() { m_handlers.clear(); }

    bool connectEx(IfObjectManager* objects, const QString& name) override
    {
        if (m_proxy || !objects)
            return false;
        IfObjectProxyService* found = nullptr;
        if (!objects->object(name, IfObjectProxyService::IID, reinterpret_cast<void**>(&found)) || !found)
            return false;
        const QIfPtr<IfObjectProxyService> service = QIfPtr<IfObjectProxyService>::adopt(found);

        QChannelInfo target;
        const QChannelInfo channelInfo(name);
        if (channelInfo.isValid()) {
            Q_ASSERTL(m_device.isEmpty() || m_device == channelInfo.device);
            target = channelInfo;
        } else {
            const QConfigItemInfo configInfo(name);
            if (configInfo.isValid()) {
                Q_ASSERTL(m_device.isEmpty() || m_device == configInfo.device);
                target.device = configInfo.device;
            } else {
                target.device = m_device;
            }
            target.type.clear();
            target.number = -1;
        }
        // Set before connecting: the first message may be processed before connect returns.
        const QChannelInfo previous = setChannel(target);
        if (connect(service.get()))
            return true;
        setChannel(previous);
        return false;
    }

    bool connect(IfObjectProxyService* service) override
    {
        if (!service || m_proxy)
            return false;
        if (!service->connect(this))
            return false;
        m_proxy.reset(service);
        return true;
    }

    bool disconnect() override
    {
        if (!m_proxy)
            return false;
        Q_VERIFY(m_proxy->disconnect());
        std::deque<QIfPtr<IfMsgBase>> pending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pending.swap(m_pending);
            m_channel.clear();
        }
        // Cancelled outside the lock: completion runs the senders' observers, which may call back.
        for (const QIfPtr<IfMsgBase>& message : pending)
            message->cancel();
        pending.clear();
        m_proxy.reset();
        return true;
    }

    void deliver(IfMsgBase* message) override
    {
        if (!message)
            return;
        m_notify.notify(message, 0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.emplace_back(message);
        }
        m_task.invoke();
    }

    bool isConnected() const { return bool(m_proxy); }
    QChannelInfo channel() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_channel;
    }
    QString device() const { return m_device; }
    const K& key() const { return m_key; }
    IfTaskQueue* taskQueue() const { return m_queue; }
    // Announces every delivered message (as the parameter, value 0) before it is queued.
    IfNotify* notifier() { return &m_notify; }

private:
    template <class If> bool add(std::unique_ptr<Handler> handler)
    {
        static_assert(std::is_base_of<IfMsgBase, If>::value, "handlers take message interfaces");
        return m_handlers.emplace(If::IID, std::move(handler)).second;
    }

    QChannelInfo setChannel(const QChannelInfo& channel)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QChannelInfo previous = m_channel;
        m_channel = channel;
        return previous;
    }

    Handler* handler(const QGuid& iid) const
    {
        const auto it = m_handlers.find(iid);
        return it == m_handlers.end() ? nullptr : it->second.get();
    }

    // One message per run; every deliver causes one run.
    void process()
    {
        QIfPtr<IfMsgBase> message;
        QChannelInfo channel;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pending.empty())
                return;
            message = std::move(m_pending.front());
            m_pending.pop_front();
            channel = m_channel;
        }
        if (!message->isReady())
            return;
        const QGuid* iid = message->interfaceId();
        Handler* found = iid ? handler(*iid) : nullptr;
        if (!found && message->isCommand())
            found = handler(IfCmdBase::IID);
        if (!found)
            found = handler(IfMsgBase::IID);
        if (found)
            found->dispatch(m_key, channel, message.get(), m_filter);
        else
            message->setError(IfCmdBase::NotSupported);
    }

    mutable std::mutex m_mutex;
    const K m_key;
    const QString m_device;
    QObjectProxyObserverFilter* const m_filter;
    QCoreTask m_task;
    IfTaskQueue* const m_queue;
    QChannelInfo m_channel;
    std::unordered_map<QGuid, std::unique_ptr<Handler>> m_handlers;
    std::deque<QIfPtr<IfMsgBase>> m_pending;
    QIfPtr<IfObjectProxyService> m_proxy;
    QNotify m_notify;
};

extern template class QObjectProxyObserverT<int>;
extern template class QObjectProxyObserverT<QString>;

// The observer of the engine modules: integer key, 0 unless given.
class QObjectProxyObserver : public QObjectProxyObserverT<int>
{
public:
    explicit QObjectProxyObserver(IfTaskQueue* queue, const QString& device = QString(), int key = 0,
        QObjectProxyObserverFilter* filter = nullptr);
    ~QObjectProxyObserver() override;
};
