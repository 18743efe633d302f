#pragma once

#include "ifnotify.h"

#include <QtCore/QString>

// The engine's current connection: the address-book entry the workstation works in, with the login
// used for it. Opening and closing run on "mainThread"; callers block until the transition is done.
class IfConnectionManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{388E58D3-CDB5-42BB-938B-72669825F1A1}")

    enum State { Disconnected = 0, Connected = 1 };

    // False when already connected.
    virtual bool connect(const QString& id, const QString& login, const QString& password) = 0;
    virtual QString login() const = 0;
    virtual QString password() const = 0;
    // False when not connected.
    virtual bool disconnect() = 0;
    virtual bool isConnected() const = 0;
    // The connection's identifier; empty while disconnected.
    virtual QString id() const = 0;
    virtual State state() const = 0;
    // Fired on "mainThread" with a null sender and 0: after every transition, once connected, and
    // when disconnecting begins (before the engine saves).
    virtual IfNotify* stateChangedNotify() = 0;
    virtual IfNotify* connectedNotify() = 0;
    virtual IfNotify* disconnectingNotify() = 0;
};
