#pragma once

#include "interfaces/ifconnectionmanager.h"
#include "app/qcoresettingsmanager.h"
#include "qnotify.h"

// A connection manager that connects and disconnects when told, on the caller's thread, switching
// the settings manager's connection as the engine root does: connected fires after the settings
// are switched, disconnecting before they go.
class FakeConnectionManager : public IfConnectionManager
{
public:
    explicit FakeConnectionManager(IfSettingsManagerEx* settings = nullptr)
        : m_settings(settings)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfConnectionManager, IfUnknownInterface>(this, iid, out);
    }
    bool connect(const QString& id, const QString& login, const QString&) override
    {
        if (!m_id.isEmpty())
            return false;
        m_id = id;
        m_login = login;
        if (m_settings)
            m_settings->connect(id);
        m_connected.notify(nullptr, 0);
        m_stateChanged.notify(nullptr, 0);
        return true;
    }
    QString login() const override { return m_login; }
    QString password() const override { return QString(); }
    bool disconnect() override
    {
        if (m_id.isEmpty())
            return false;
        m_disconnecting.notify(nullptr, 0);
        if (m_settings)
            m_settings->disconnect();
        m_id.clear();
        m_stateChanged.notify(nullptr, 0);
        return true;
    }
    bool isConnected() const override { return !m_id.isEmpty(); }
    QString id() const override { return m_id; }
    State state() const override { return m_id.isEmpty() ? Disconnected : Connected; }
    IfNotify* stateChangedNotify() override { return &m_stateChanged; }
    IfNotify* connectedNotify() override { return &m_connected; }
    IfNotify* disconnectingNotify() override { return &m_disconnecting; }

private:
    IfSettingsManagerEx* m_settings;
    QString m_id;
    QString m_login;
    QNotify m_connected;
    QNotify m_disconnecting;
    QNotify m_stateChanged;
};
