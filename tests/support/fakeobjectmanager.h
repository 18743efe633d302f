#pragma once

#include "ifmsg.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <mutex>

class IfObjectProxyObserver;

// The proxy of one named object, reduced to its service side and a send operation for the tests'
// senders. At most one observer is bound; sent messages go to its deliver on the sender's thread,
// under the proxy's lock; without an observer a command completes with status 10.
// Its consumer face (IfObjectProxy) shares the object and its count: send as above, connectionNotify
// is the state notifier, post fires the message notifier, and initState hands a TestNotify with the
// code InitStateCode to the bound observer.
class FakeObjectProxy : public QRefCounted<IfObjectProxyService>
{
public:
    // The code of the TestNotify that initState delivers, standing in for "InitObjectStateMsg".
    static constexpr int InitStateCode = 0x1717;

    explicit FakeObjectProxy(const QString& name)
        : m_name(name)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override;
    bool connect(IfObjectProxyObserver* observer) override;
    bool disconnect() override;

    // True when an observer took the message.
    bool send(IfMsgBase* message);
    // Unbinds without telling the observer, as a proxy torn down by its registry would.
    void dropObserver();

    QString name() const { return m_name; }
    IfObjectProxyObserver* observer() const;
    // Fired with 1 when an observer is bound and 0 when it is unbound.
    IfNotify* stateNotifier() { return &m_state; }
    int stateChanges() const;

    // The consumer face; no reference added.
    IfObjectProxy* consumer() { return &m_consumer; }
    IfNotify* messageNotifier() { return &m_messages; }
    int initStateCount() const;
    int postCount() const;

private:
    class Consumer final : public IfObjectProxy
    {
    public:
        explicit Consumer(FakeObjectProxy* owner)
            : m_owner(owner)
        {
        }
        bool queryInterface(const QGuid& iid, void** out) override { return m_owner->queryInterface(iid, out); }
        bool addRef() override { return m_owner->addRef(); }
        int release() override { return m_owner->release(); }
        int refCount() const override { return m_owner->refCount(); }
        bool isConnected() const override { return m_owner->observer() != nullptr; }
        IfNotify* connectionNotify() override { return m_owner->stateNotifier(); }
        void send(IfMsgBase* message) override { m_owner->send(message); }
        IfNotify* messageNotify() override { return m_owner->messageNotifier(); }
        bool post(IfMsg* message) override;
        void initState() override;

    private:
        FakeObjectProxy* const m_owner;
    };

    const QString m_name;
    mutable std::recursive_mutex m_lock;
    IfObjectProxyObserver* m_observer = nullptr;
    int m_stateChanges = 0;
    QNotify m_state;
    int m_initStates = 0;
    int m_posts = 0;
    QNotify m_messages;
    Consumer m_consumer { this };
};

// A registry of named fake proxies.
class FakeObjectManager : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override;
    bool object(const QString& name, const QGuid& iid, void** out) override;
    using IfObjectManager::object;

    // The proxy registered under the name, created when missing.
    QIfPtr<FakeObjectProxy> add(const QString& name);
    void remove(const QString& name);
    // The exact entry, without the fallback of object(); null when missing.
    QIfPtr<FakeObjectProxy> proxy(const QString& name) const;
    // Whether object() creates a missing name first, as the engine's registry does for the names its
    // factories know (off until set).
    void setCreateOnLookup(bool create);

private:
    mutable std::mutex m_mutex;
    bool m_createOnLookup = false;
    QHash<QString, QIfPtr<FakeObjectProxy>> m_objects;
};
