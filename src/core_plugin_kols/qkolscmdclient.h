#pragma once

#include "kols/qkolsrecords.h"
#include "qcmdclient.h"

// A recording server that speaks only the engine's command protocol, mirrored as the device whose
// identifier is the server identifier ("north.12": the peer's device "north", mirrored here as
// "north.12"). The work is the command client's; this names the plugin, fixes the mirror and lets the
// connection manager read and change the address.
class QKolsCmdClient : public QCmdClient
{
public:
    QKolsCmdClient(IfApp* app, const QString& serverId, const QKolsServerAddress& address);

    // IfNetworkPlugin
    const char* name() const override { return "KolsCmdClient"; }
    void connect() override;
    void disconnect() override;

    QKolsServerAddress serverAddress() const;
    // Stops a running client, stores the address, and starts it again.
    void setServerAddress(const QKolsServerAddress& address);
    // "Closed", "Connecting...", "Logging in...", "Connected" or the client's own error text.
    QString stateText() const;
    bool isRunning() const { return m_running; }

    // The device prefix and the mirror's identifier suffix of a server identifier.
    static QString devicePrefix(const QString& serverId);
    static QString deviceSuffix(const QString& serverId);

private:
    void store(const QKolsServerAddress& address);

    bool m_running = false;
};
