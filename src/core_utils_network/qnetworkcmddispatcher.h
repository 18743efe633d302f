#pragma once

#include "ifnetworkcmddispatcher.h"
#include "qnotify.h"

#include <QtCore/QList>
#include <QtCore/QVector>

#include <memory>
#include <mutex>

class IfApp;
class QNetworkCmdDispatcherPlugin;

struct QNetworkCmdItem
{
    QString objectName;
    QIfPtr<IfMsgBase> msg;
    QString address;
    int port = 0;
    QString user;
    QString password;
    int timeout = 0;
    int loginMode = 0;
    int reserved = 0;
};

// Spreads posted items round-robin over a fixed number of queues ("networkCmdQueues", default 2);
// its network plugin works the queues off in parallel, the items of one queue one after another.
class QNetworkCmdDispatcher : public IfNetworkCmdDispatcher
{
public:
    explicit QNetworkCmdDispatcher(IfApp* app);
    ~QNetworkCmdDispatcher() override;

    void post(const QString& objectName, IfMsgBase* msg, const QString& address, int port, const QString& user,
        const QString& password, int timeoutMsec, int loginMode, int reserved) override;
    bool hasItems(int queue) const;
    QNetworkCmdItem take(int queue);

    int queueCount() const { return m_queues.size(); }
    QNotify* notifier() { return &m_notify; }
    QNetworkCmdDispatcherPlugin* plugin() const { return m_plugin.get(); }

private:
    QVector<QList<QNetworkCmdItem>> m_queues;
    int m_next = 0;
    QNotify m_notify;
    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<QNetworkCmdDispatcherPlugin> m_plugin;
};
