#pragma once

#include "ifmsg.h"
#include "ifobjectmanager.h"
#include "ifobjectproxyservice.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <mutex>

class IfObjectProxyObserver;

// The proxy of one named object, reduced to its service side and a send operation for the tests'
// senders. At most one observer is bound; sent messages go to its deliver on the sender's thread,
// under the proxy's lock; without an observer a command completes with status 10.
class FakeObjectProxy : public QRefCounted<IfObjectProxyService>
{
public:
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

private:
    const QString m_name;
    mutable std::recursive_mutex m_lock;
    IfObjectProxyObserver* m_observer = nullptr;
    int m_stateChanges = 0;
    QNotify m_state;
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

private:
    mutable std::mutex m_mutex;
    QHash<QString, QIfPtr<FakeObjectProxy>> m_objects;
};
