#pragma once

#include "fakeapp.h"
#include "fakelog.h"
#include "interfaces/ifconnectionmanager.h"

#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

class AppLogInterface;
class QSettingsManager;

// The engine's connection manager as the GUI sees it: connect and disconnect are recorded.
class FakeEngineConnection : public IfConnectionManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfConnectionManager, IfUnknownInterface>(this, iid, out);
    }
    bool connect(const QString& id, const QString& login, const QString& password) override
    {
        calls << QStringLiteral("connect %1 %2 %3").arg(id, login, password);
        if (m_connected)
            return false;
        m_connected = true;
        m_id = id;
        return true;
    }
    QString login() const override { return QString(); }
    QString password() const override { return QString(); }
    bool disconnect() override
    {
        calls << QStringLiteral("disconnect");
        const bool was = m_connected;
        m_connected = false;
        m_id.clear();
        return was;
    }
    bool isConnected() const override { return m_connected; }
    QString id() const override { return m_id; }
    State state() const override { return m_connected ? Connected : Disconnected; }
    IfNotify* stateChangedNotify() override { return nullptr; }
    IfNotify* connectedNotify() override { return nullptr; }
    IfNotify* disconnectingNotify() override { return nullptr; }

    QStringList calls;

private:
    bool m_connected = false;
    QString m_id;
};

// A folder of its own for the GUI settings (and HOME, XDG_CONFIG_HOME below it), restored after.
class GuiTestHome
{
public:
    GuiTestHome();
    ~GuiTestHome();
    QString path() const { return m_dir.path(); }
    QString settingsPath() const { return m_dir.path() + QStringLiteral("/settings"); }
    QString iniFile() const { return settingsPath() + QStringLiteral("/hux.ini"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

// A settings manager over the home's settings folder, logging to appLog, connected to the
// profile "site".
std::unique_ptr<QSettingsManager> siteSettingsManager(const GuiTestHome& home, AppLogInterface* appLog);

// A root made on a fake engine (log, connection manager), its settings in the home above.
struct GuiTestRoot
{
    FakeLog log;
    FakeEngineConnection engineConnection;
    FakeApp app;
    GuiTestRoot()
    {
        app.setLog(&log);
        app.setConnectionManager(&engineConnection);
    }
    QStringList arguments(const GuiTestHome& home, const QStringList& more = QStringList()) const
    {
        return QStringList { QStringLiteral("hux"), QStringLiteral("-settings_path"), home.settingsPath() } + more;
    }
    QStringList texts() const
    {
        QStringList result;
        for (const auto& line : log.lines())
            result << line.text;
        return result;
    }
};
