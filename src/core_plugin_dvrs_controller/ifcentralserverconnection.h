#pragma once

#include "general/qcmdservermessages.h"
#include "ifunknown.h"

#include <QtCore/QString>

class IfNotify;
class QUserEx;

// The workstation's connection to the central server, offered by the engine plugin
// "CentralServerConnection": the GUI's connection manager opens and closes it and reads the account
// and relay endpoint the server controller binds the central server's list with.
class IfCentralServerConnection : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{FB7AD354-F3DB-4031-A1EB-5A24856BF804}")

    // Configures and enables the command client of "centralServer"; authType 0 password, 1 domain.
    virtual void connectToServer(
        const QString& address, int port, const QString& login, const QString& password, int authType)
        = 0;
    virtual void disconnectFromServer() = 0;
    // The client's state (0 Disconnected … 4 Connected, 5 Error), error and status text.
    virtual int state() = 0;
    virtual int error() = 0;
    virtual QString errorString() = 0;
    // Fired at every change of state, error or text (sender: the status parameter).
    virtual IfNotify* stateNotifier() = 0;
    virtual QString address() = 0;
    virtual int port() = 0;
    // The relay through which recording servers are reached: the same address, port + 1.
    virtual QString relayAddress() = 0;
    virtual int relayPort() = 0;
    virtual QString login() = 0;
    // For in-process callers only (the server controller); never logged or shown.
    virtual QString password() = 0;
    // The logged-in user with its group and rights, one reference to the caller; false without out.
    virtual bool user(QUserEx** out) = 0;
    virtual QNetLoginData loginData() = 0;
};
