#pragma once

#include "ifmsg.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <mutex>

// The consumer side of a named object for the tests' senders. It keeps every message sent to it
// (with a reference); with an answer status set, it completes each command with that status at once,
// inside send, as a provider on the sender's thread would.
class FakeConsumerProxy : public QRefCounted<IfObjectProxy>
{
public:
    explicit FakeConsumerProxy(const QString& name)
        : m_name(name)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return &m_connection; }
    void send(IfMsgBase* message) override;
    IfNotify* messageNotify() override { return &m_messages; }
    bool post(IfMsg* message) override;
    void initState() override { }

    QString name() const { return m_name; }
    // 0 (IfCmdBase::Ready) leaves the commands open.
    void setAnswer(int status);
    // Without keeping, a message is let go once send returns, as a provider that drops it would.
    void setKeep(bool keep);
    QList<QIfPtr<IfMsgBase>> sent() const;
    int sentCount() const;

private:
    const QString m_name;
    mutable std::mutex m_mutex;
    int m_answer = 0;
    bool m_keep = true;
    int m_sentCount = 0;
    QList<QIfPtr<IfMsgBase>> m_sent;
    QNotify m_connection;
    QNotify m_messages;
};

// A registry of named consumer proxies, with the fallback of the real one: a name that is not
// registered is retried without its last "."-separated section.
class FakeConsumerObjects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override;
    bool object(const QString& name, const QGuid& iid, void** out) override;
    using IfObjectManager::object;

    // The proxy registered under the name, created when missing.
    QIfPtr<FakeConsumerProxy> add(const QString& name);
    // The names asked for, in order.
    QStringList lookups() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QIfPtr<FakeConsumerProxy>> m_objects;
    QStringList m_lookups;
};
