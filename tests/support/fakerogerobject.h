#pragma once

// A server's Roger integration object (for example "object.roger..centralServer") answering the
// two Roger commands: it keeps address, port, login, password and trace (the family's defaults until
// set) and records each command; a planned status per command name fails the commands of that name.
// Only administrators of its device are served; others get status 4. Locally created commands pass,
// as every engine object lets them. It needs a registry with the Roger family registered.
//
// Where it differs from a real integration: it signs in to no RACS server.

#include "callbacks/qobjectproxyobserver.h"
#include "roger/qrogermessages.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeRogerObject
{
public:
    explicit FakeRogerObject(IfTaskQueue* queue, const QString& device = QStringLiteral("centralServer"));
    ~FakeRogerObject();

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    void setSettings(const QRogerSetIntegrationConfigReq& settings);
    QRogerSetIntegrationConfigReq settings() const;
    void failCommand(const QString& name, int status);
    QStringList received() const;

private:
    bool begin(IfCmd* cmd);
    void onGet(int, IfRogerGetIntegrationConfig* cmd);
    void onSet(int, IfRogerSetIntegrationConfig* cmd);

    mutable std::mutex m_mutex;
    QRogerSetIntegrationConfigReq m_settings;
    QMap<QString, int> m_failures;
    QStringList m_received;
    QObjectProxyObserver m_observer;
};
