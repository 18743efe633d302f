#pragma once

// The workstation's side of a central server as the GUI's connection manager sets it up: the engine's
// settings and connection "c1", the central-server connection logged in, and the server controller
// bound to it through the central server's relay.

#include "clientengine.h"
#include "fakecentralserver.h"
#include "fakeconnectionmanager.h"
#include "qcentralserverconnection.h"
#include "app/qcoresettingsmanager.h"
#include "qdvrcontroller.h"

#include <gtest/gtest.h>

// The engine's settings below root and its connection "c1" of user.
inline ::testing::AssertionResult openConnection(ClientEngine& client, QCoreSettingsManager& settings,
    FakeConnectionManager& connections, const QString& root, const QString& user)
{
    settings.setRoot(root);
    client.app.setSettings(&settings);
    client.app.setConnectionManager(&connections);
    if (!connections.connect(QStringLiteral("c1"), user, QString()))
        return ::testing::AssertionFailure() << "connection c1 did not open";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult logInToCentralServer(QCentralServerConnection& connection,
    const FakeCentralServer& central, const QString& login, const QString& password)
{
    connection.connectToServer(central.address(), central.port(), login, password, 0);
    if (!waitUntil([&] { return connection.state() == IfCmdClient::Connected; }))
        return ::testing::AssertionFailure() << connection.errorString().toStdString();
    return ::testing::AssertionSuccess();
}

inline void bindToCentralServer(QDvrController& controller, QCentralServerConnection& connection)
{
    controller.connectToSource(QStringLiteral("centralServer"), connection.login(), connection.password(),
        connection.relayAddress(), connection.relayPort());
}
