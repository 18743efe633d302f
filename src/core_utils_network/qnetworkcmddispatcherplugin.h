#pragma once

#include "ifnetworkplugin.h"
#include "qkolslogin.h"
#include "qnetpeeruser.h"
#include "qnetworkcmddispatcher.h"

#include <QtCore/QVector>

#include <memory>

class IfApp;
class QCoreCallback;

// Works the dispatcher's queues on the network thread: per item a new command socket, send, wait for
// the end (completion, acknowledgement or the end of the connection), close, next item.
class QNetworkCmdDispatcherPlugin : public IfNetworkPlugin, public IfCmdSocketObserver
{
public:
    static constexpr quint32 LoginResultMinSize = 32;
    static constexpr quint32 LoginResultMaxSize = 80;
    QNetworkCmdDispatcherPlugin(IfApp* app, QNetworkCmdDispatcher* dispatcher, int queueCount);
    ~QNetworkCmdDispatcherPlugin() override;

    const char* name() const override { return "NetworkCmdDispatcherPlugin"; }
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) override;
    void connect() override;
    void disconnect() override;
    void exit() override;

    void commandReceived(quint32, const QString&, IfCmd*) override {}
    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override;
    void messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg) override;
    void stateChanged(quint32 socketId, int state) override;

private:
    struct Queue
    {
        QIfPtr<IfCmdSocket> socket;
        QNetworkCmdItem item;
    };

    void queuePosted();
    void startQueue(int queue);
    void login(int queue);
    void sendItem(int queue);
    void commandFinished(int queue);
    void loginResult(int queue, const char* data, quint32 size);
    void refuseItem(int queue);
    void finishItem(int queue);
    void complete(int queue, int status);
    void log(int queue, const QString& step);
    bool inRange(int queue) const { return queue >= 0 && queue < m_queues.size(); }

    QVector<Queue> m_queues;
    IfApp* m_app;
    QNetworkCmdDispatcher* m_dispatcher;
    IfNetworkSocketFactory* m_sockets = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QKolsLogin m_kolsLogin;
    QIfPtr<QNetPeerUser> m_serverUser;
};
