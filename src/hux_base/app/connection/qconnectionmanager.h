#pragma once

#include "interfaces/connectionmanagerinterface.h"
#include "app/connection/qconnectionaddress.h"

#include <QtCore/QEventLoop>
#include <QtCore/QObject>

#include <memory>

class IfCentralServerConnection;
class IfDvrController;
class IfNotifyParamStatus;
class QCoreCallback;

class AdminManagerInterface;
class AppLogInterface;
class CmdLineInterface;
class HuxInterface;
class IfConnectionManager;
class QConnectionAddressBook;
class QSettingsManager;
class SystemSettingsInterface;

// Runs the switch into and out of a connection profile: tells the engine's connection manager
// and the settings manager, allows and ends the administrator login, and announces every step.
//
// A server profile logs in to the central server through the engine plugin "CentralServerConnection"
// in a nested event loop (GUI tasks keep running; a second connect is refused meanwhile) and binds the
// engine's "DvrController" to the central server's list. The connection's state notifications reach
// the manager as tasks on the GUI thread.
class QConnectionManager : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(ConnectionManagerInterface)

public:
    QConnectionManager(QObject* parent, QSettingsManager* settings);
    ~QConnectionManager() override;

    // Takes the engine's connection manager, the log, the administrator mode and the branding
    // from the root; loads the address book.
    void init(HuxInterface* owner);
    // Lets go of the engine objects (the GUI root's destructor).
    void release();

    bool isConnected() const override { return m_state == Connected; }
    ConnectionState state() const override { return m_state; }
    QString id() const override { return m_address.id(); }
    bool isServerConnection() const override { return m_address.serverManager(); }
    int lastError() const override { return m_lastError; }
    bool syncSettings() const override { return isServerConnection() && m_address.syncSettings(); }
    bool isCentralServerAdmin() const override;
    int settingsLoadResult() const override { return m_settingsLoadResult; }
    bool saveSystemSettings(QWidget* parent) override;
    QString reason() const override { return m_reason; }
    bool connect(const QString& id, const QString& title) override;
    bool connect(const QString& id, const QString& title, const QString& address, int port, const QString& login,
        const QString& password) override;
    bool disconnect() override { return disconnect(QString()); }
    bool disconnect(const QString& reason) override;
    bool closeAllDialogsAndDisconnect() override { return closeAllDialogsAndDisconnect(QString()); }
    bool closeAllDialogsAndDisconnect(const QString& reason) override;
    bool closeAllDialogsAndLogOut(const QString& reason) override;
    // The engine still holds the profile left by an automatic logout.
    bool isEngineKept() const { return m_engineKept; }

    // The profile number "s" of the command line (1-based), else the first profile when
    // "AutoConnectSettings/autoConnect" is set.
    bool autoConnect();
    void setAutoConnect(bool on);
    QConnectionAddressBook* addressBook() const { return m_addressBook; }
    QConnectionAddress address() const { return m_address; }

    // The pause between closing one dialog or menu and looking for the next (10 ms).
    void setCloseInterval(int msec) { m_closeInterval = msec; }

    // The status text of a central-server connection state.
    static QString stateText(int state);
    // The headline of a central-server error; login and password tell the placeholder pair of a
    // profile without credentials.
    static QString errorHeadline(int error, const QString& login, const QString& password);
    // Headline, "\r\n" and the server's detail text.
    static QString errorText(int error, const QString& detail, const QString& login, const QString& password);
    // The central-server connection's error text for the active profile: empty unless it is in error.
    QString errorText() const;

public slots:
    bool connect(const QConnectionAddress& address);

signals:
    void loadSettings();
    void saveSettings();
    void connected();
    void disconnected();
    void connectionStateChanged(bool connected);
    void connectionStateChanged(ConnectionState state);
    void connectionStateMessage(const QString& message);
    void connectionSyncProgress(int progress);

protected slots:
    void onSysSleep();
    void onSysWake();
    void onSystemSettingsFile(const QString& fileName, int state);
    void onSystemSettingsProgress(int progress, int state);
    void closeModalDialogOrDisconnect();

private:
    void setState(ConnectionState state);
    bool fail();
    // The engine's device of the central server is shown by the profile's name, else its address:
    // it had no name, so choosers showed an empty entry and reports a title without the server.
    void nameCentralServer();
    void tellEngine(const QConnectionAddress& address);
    // Leaves the connection; keepEngine (the automatic logout of a local profile) leaves the
    // engine's profile loaded.
    bool leave(const QString& reason, bool keepEngine);
    // Unloads the profile an automatic logout left in the engine.
    void releaseKeptEngine();
    // Ends the open dialogs, menus and popups, then the session.
    bool closeAllDialogsThenLeave(const QString& reason, bool logOut);
    void info(const QString& text, const QString& argument = QString());
    bool connectToCentralServer();
    // Runs on the GUI thread for every state notification of the central-server connection.
    void onCentralServerState(IfNotifyParamStatus* status);
    void showMessage(const QString& text);
    // The "SystemSettings" GUI plugin, looked up after each central-server login until found.
    void findSystemSettings();

    HuxInterface* m_owner = nullptr;
    QSettingsManager* m_settings = nullptr;
    IfConnectionManager* m_engine = nullptr;
    // The engine's server controller, when the engine has one; a local connection binds it to the
    // workstation's own server list.
    IfDvrController* m_dvrController = nullptr;
    AdminManagerInterface* m_admin = nullptr;
    AppLogInterface* m_log = nullptr;
    CmdLineInterface* m_cmdLine = nullptr;
    QConnectionAddress m_address;
    QConnectionAddress m_wakeAddress;
    bool m_hasWakeAddress = false;
    ConnectionState m_state = Disconnected;
    QConnectionAddressBook* m_addressBook = nullptr;
    int m_settingsLoadResult = 0;
    SystemSettingsInterface* m_systemSettings = nullptr;
    int m_lastError = 0;
    QString m_reason;
    int m_closeInterval = 10;
    bool m_endingLoops = false;
    // The disconnection the loops are being ended for is an automatic logout.
    bool m_loggingOut = false;
    // After an automatic logout of a local profile the engine stays connected to it: its tasks
    // record on. The next connection takes it as it is when it is the same profile.
    bool m_engineKept = false;
    QConnectionAddress m_keptAddress;
    IfCentralServerConnection* m_central = nullptr;
    std::unique_ptr<QCoreCallback> m_stateCallback;
    QEventLoop m_loop;
    // Set by a disconnect during the central-server login: the login ends whatever the state says.
    bool m_loginAborted = false;
};
