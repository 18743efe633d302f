#pragma once

#include "ifnetworkplugin.h"
#include "kols/qkolsrecords.h"
#include "qkolstiming.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <map>
#include <memory>

class IfApp;
class IfCmdBase;
class IfSettings;
class IfTaskScheduler;
class QKolsCmdClient;
class QKolsConnection;
class QObjectProxyObserver;

class IfKolsGetServerStates;
class IfKolsGetServerStates2;
class IfKolsGetServerState;
class IfKolsGetServerList;
class IfKolsSetServer;
class IfKolsDelServer;
class IfKolsConnectServer;
class IfKolsCloseServer;
class IfKolsConnectServers;

// The workstation's recording servers, served on "object.KolsConnectionManager" of the local device:
// the configured servers (kept in the settings group "KolsConnectionManager": "serverIds" and one
// subgroup per server, the password scrambled, the file owner-only), the set the central-server
// controller pushes (ids "kols.*" as server connections, others as command clients), and one single
// connection. A network plugin: everything runs on the network thread; no locks.
//
// Every command needs an administrator of the local device (in-process senders pass): the list
// holds what the workstation logs in with, and the connect commands aim the workstation, with the
// operator's own login, at any host. KolsGetServerList answers without passwords; an empty password
// in KolsSetServer keeps the stored one when address, port and login stay the same, and is refused
// with 5 otherwise.
class QKolsConnectionManager : public IfNetworkPlugin
{
public:
    static constexpr const char* GroupName = "KolsConnectionManager";

    QKolsConnectionManager(IfApp* app, const QString& deviceId, const QKolsTiming& timing = QKolsTiming());
    ~QKolsConnectionManager() override;
    QKolsConnectionManager(const QKolsConnectionManager&) = delete;
    QKolsConnectionManager& operator=(const QKolsConnectionManager&) = delete;

    // IfNetworkPlugin
    const char* name() const override { return "KolsConnectionManager"; }
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) override;
    void connect() override;
    void disconnect() override;
    void exit() override;

    // For tests and the plugin.
    QStringList serverIds() const;
    QKolsConnection* server(const QString& id) const;
    QKolsConnection* synchronised(const QString& id) const;
    QKolsCmdClient* commandClient(const QString& id) const;
    QKolsConnection* single() const { return m_dvr; }
    QString singleId() const { return m_dvrId; }
    // The next id a server without one gets: one above the highest numeric suffix, never one in use.
    QString newServerId() const;

    void getServerStates(int, IfKolsGetServerStates* cmd);
    void getServerStates2(int, IfKolsGetServerStates2* cmd);
    void getServerState(int, IfKolsGetServerState* cmd);
    void getServerList(int, IfKolsGetServerList* cmd);
    void setServer(int, IfKolsSetServer* cmd);
    void delServer(int, IfKolsDelServer* cmd);
    void connectKolsServer(int, IfKolsConnectServer* cmd);
    void closeKolsServer(int, IfKolsCloseServer* cmd);
    void connectKolsServers(int, IfKolsConnectServers* cmd);

private:
    void loadServers();
    // Stores a server's section and the list with it (address null: the list without it) before
    // the connections change; what the file cannot take refuses cmd with why.
    bool storeServer(const QString& id, const QKolsServerAddress* address, IfCmdBase* cmd);
    void saveServers();
    void restrictFile();
    QKolsConnection* createConnection(const QString& id, const QKolsServerAddress& address);
    void removeDevice(const QString& id);
    void removeSubgroup(const QString& id);
    void dropClient(const QString& id, QKolsCmdClient* client);

    IfApp* const m_app;
    const QString m_deviceId;
    const QKolsTiming m_timing;
    IfTaskScheduler* m_scheduler = nullptr;
    IfNetworkSocketFactory* m_sockets = nullptr;
    IfSettings* m_settings = nullptr;
    std::unique_ptr<QObjectProxyObserver> m_observer;
    QHash<QString, QKolsConnection*> m_synchronised;
    QHash<QString, QKolsCmdClient*> m_clients;
    std::map<QString, QKolsConnection*> m_servers;
    QString m_dvrId;
    QKolsConnection* m_dvr = nullptr;
};
