#pragma once

#include "devices/qdeviceclient.h"
#include "devices/qdeviceserver.h"
#include "qmsgorigin.h"

#include <atomic>
#include <memory>

class IfIoManager;
class IfTaskQueue;

// Two in-process engines joined the way a command client and a command server join them: what
// crosses is copied through the binary forms into a new message of the receiving engine's registry,
// stamped with the link's user there (qStampFromPeer), and handed over on the receiving engine's
// queue; a command's reply (response and status) travels back the same way. Notifications for the
// client pass the filter for the client's user (qApplyFilterForPeer), and the client is given the
// schema of that user. Calls never run inline on the other side, as over a socket.
//
// Attach the client and the server on their own queues' threads and detach them (attach nullptr)
// there before destroying them; the link outlives both.
class LoopbackLink : public QDeviceClientObserver, public QDeviceServerObserver
{
public:
    struct Engine
    {
        IfTaskQueue* queue = nullptr;
        IfIoManager* ioManager = nullptr;
        // The user the other side stamps on what comes from this engine.
        QPeerUser user;
        QString address;
    };

    LoopbackLink(const Engine& client, const Engine& server);
    ~LoopbackLink() override;
    LoopbackLink(const LoopbackLink&) = delete;
    LoopbackLink& operator=(const LoopbackLink&) = delete;

    void attach(QDeviceClient* client);
    void attach(QDeviceServer* server);
    // Completes every command still waiting for its reply with status 8, as a dropped connection does,
    // and carries nothing more.
    void close();

    void forwardMsg(QDeviceClient* client, const QString& name, IfMsg* message) override;
    void forwardCmd(QDeviceClient* client, const QString& name, IfCmdBase* command) override;
    void msgFromObject(QDeviceServer* server, const QString& name, IfMsg* message) override;
    void schemaChanged(QDeviceServer* server) override;

    int commandsToServer() const { return m_commands.load(); }
    int notificationsToServer() const { return m_toServer.load(); }
    int notificationsToClient() const { return m_toClient.load(); }
    int schemasToClient() const { return m_schemas.load(); }
    // Replies delivered to the client's commands.
    int replies() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::atomic<int> m_commands { 0 };
    std::atomic<int> m_toServer { 0 };
    std::atomic<int> m_toClient { 0 };
    std::atomic<int> m_schemas { 0 };
};
