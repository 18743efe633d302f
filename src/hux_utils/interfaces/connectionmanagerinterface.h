#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

enum ConnectionState { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3 };

// The connection profile the workstation works in (signals on the implementing object).
class ConnectionManagerInterface
{
public:
    virtual ~ConnectionManagerInterface() = default;
    virtual bool isConnected() const = 0;
    virtual ConnectionState state() const = 0;
    virtual QString id() const = 0;
    virtual bool isServerConnection() const = 0;
    virtual int lastError() const = 0;
    virtual bool syncSettings() const = 0;
    virtual bool isCentralServerAdmin() const = 0;
    virtual int settingsLoadResult() const = 0;
    // The central settings were loaded at this connection (the save action needs it).
    bool systemSettingsLoaded() const { return settingsLoadResult() != 0; }
    virtual bool saveSystemSettings(QWidget* parent) = 0;
    virtual QString reason() const = 0;
    // A local profile; "default" for an empty id.
    virtual bool connect(const QString& id, const QString& title) = 0;
    // A server profile when address is not empty.
    virtual bool connect(const QString& id, const QString& title, const QString& address, int port,
        const QString& login, const QString& password) = 0;
    virtual bool disconnect() = 0;
    virtual bool disconnect(const QString& reason) = 0;
    virtual bool closeAllDialogsAndDisconnect() = 0;
    virtual bool closeAllDialogsAndDisconnect(const QString& reason) = 0;
    // The automatic logout: ends the operator's session as a disconnection does, but the engine
    // keeps a local profile loaded, so that its tasks record on while no one is logged in. A
    // manager that keeps no engine just disconnects.
    virtual bool closeAllDialogsAndLogOut(const QString& reason) { return closeAllDialogsAndDisconnect(reason); }
};

Q_DECLARE_METATYPE(ConnectionState)

#define ConnectionManagerInterface_iid "com.vesko.Hux.ConnectionManagerInterface/1.0"
Q_DECLARE_INTERFACE(ConnectionManagerInterface, ConnectionManagerInterface_iid)
